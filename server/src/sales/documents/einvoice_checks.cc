/*
 * Checks the issuer and recipient JSON of a tax document, together with the tax categories of its
 * lines, and appends one German problem text for each e-invoice requirement that is not met. Every
 * field is read through text_at, so a value that is missing, not a string or only whitespace
 * counts as absent. Every message goes through add_once, so running the checks again on the same
 * readiness adds no duplicates.
 */
#include "sales/documents/einvoice_checks.h"

#include <algorithm>
#include <cctype>

#include "sales/documents/engine/kinds.h"
#include "sales/pdf/cii_invoice.h"

namespace velkor::sales::documents {
namespace {

// Returns the value trimmed of spaces, tabs and line breaks; a non-object, a missing key, a
// non-string value or an all-whitespace string gives the empty text, e.g. "  DE " gives "DE" and "
// " gives "".
std::string text_at(const Json& o, const char* key) {
  if (!o.is_object() || !o.contains(key) || !o[key].is_string()) return {};
  std::string s = o[key].get<std::string>();
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

bool has(std::span<const engine::ItemRow> items, std::string_view category) {
  return std::any_of(items.begin(), items.end(), [&](const auto& i) { return i.tax_category == category; });
}

// A linear search keeps exact duplicates out of the list and keeps problems in the order they were
// first added.
void add_once(std::vector<std::string>& list, std::string text) {
  if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(std::move(text));
}

}  // namespace

// An absent or blank country passes; otherwise pdf::country_code decides, and any non-empty result
// counts as a usable code.
bool iso_country(const Json& address) {
  const std::string c = text_at(address, "country");
  return c.empty() || !pdf::country_code(c).empty();
}

void add_einvoice_checks(const engine::DocumentRow& document, std::span<const engine::ItemRow> items,
                         const Json& issuer, const Json& recipient, engine::Readiness& r) {
  // Own kinds and the non-tax built-ins (quote, order_confirmation, delivery_note) return here
  // without any check.
  if (!engine::is_tax_document(document.doc_type)) return;
  if (text_at(recipient, "company").empty() && text_at(recipient, "name").empty())
    add_once(r.problems, "Für die E-Rechnung fehlt der Name des Empfängers.");
  if (text_at(issuer, "zip").empty()) add_once(r.problems, "Im Absender fehlt: PLZ (Einstellungen → Firma & Recht).");
  if (!iso_country(issuer))
    add_once(r.problems,
             "Das Land im Absender muss ein zweistelliger ISO-Code sein, etwa „DE“ (Einstellungen → Firma & Recht).");
  // A recipient without an address is checked against an empty object, which iso_country accepts,
  // so only a country that is actually given can fail.
  const Json address = recipient.is_object() && recipient.contains("address") ? recipient["address"] : Json::object();
  if (!iso_country(address))
    add_once(r.problems, "Das Land in der Anschrift des Empfängers muss ein zweistelliger ISO-Code sein, etwa „AT“.");
  if (has(items, "reverse_charge") && text_at(recipient, "vat_id").empty())
    add_once(r.problems, "Für „Reverse Charge (§13b)“ braucht die E-Rechnung die USt-IdNr. des Empfängers.");
  if (has(items, "intra_community") && text_at(recipient, "vat_id").empty())
    add_once(r.problems, "Für „Innergemeinschaftlich“ braucht der Beleg die USt-IdNr. des Empfängers.");
  // VAT ids travel with their country prefix; a zero-rated export names the seller's.
  auto prefixed = [](const std::string& id) {
    // Needs more than the two letters, so "DE123456789" passes while "DE" and "123456789" fail;
    // the unsigned char cast keeps std::isalpha defined for bytes above 127.
    return id.size() > 2 && std::isalpha(static_cast<unsigned char>(id[0])) &&
           std::isalpha(static_cast<unsigned char>(id[1]));
  };
  if (const std::string own = text_at(issuer, "vat_id"); !own.empty() && !prefixed(own))
    add_once(r.problems,
             "Die USt-IdNr. im Absender muss mit dem Länderkürzel beginnen, etwa „DE123456789“ "
             "(Einstellungen → Firma & Recht).");
  if (const std::string theirs = text_at(recipient, "vat_id"); !theirs.empty() && !prefixed(theirs))
    add_once(r.problems, "Die USt-IdNr. des Empfängers muss mit dem Länderkürzel beginnen, etwa „ATU12345678“.");
  if (has(items, "zero") && text_at(issuer, "vat_id").empty())
    add_once(r.problems,
             "Für „Steuerfreie Ausfuhr“ braucht die E-Rechnung die USt-IdNr. des Absenders "
             "(Einstellungen → Firma & Recht).");
  if (has(items, "exempt") && has(items, "small_business"))
    add_once(r.problems,
             "„Steuerfrei (§4 UStG)“ und „Kleinunternehmer (§19)“ lassen sich in der E-Rechnung nicht mischen — "
             "teile die Positionen auf zwei Belege auf.");
}

}  // namespace velkor::sales::documents
