/*
 * Decides whether a document may be finalized. check_invoice_ready collects blocking problems,
 * warnings and hints into a Readiness and sets ready only when no problem was found; warnings and
 * hints never block. Every document is checked for lines, descriptions and issue date. Tax
 * documents also go through check_issuer, check_recipient and check_tax_cases, which read the
 * issuer and recipient JSON through text_at, so a missing, non-string or blank field counts as
 * empty.
 */
#include "sales/documents/engine/readiness.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <regex>

#include "common/iban.h"
#include "common/vat_id.h"
#include "sales/documents/engine/kinds.h"

namespace velkor::sales::documents::engine {
namespace {

// Kleinbetragsrechnung: up to 250 € gross the recipient may be left out.
constexpr int64_t kSmallAmountCents = 25000;

// Returns the value trimmed of spaces, tabs and line breaks, so "  DE\n" gives "DE". A non-object,
// an absent key, a non-string value or an all-blank string gives "".
std::string text_at(const Json& object, std::string_view key) {
  if (!object.is_object()) return {};
  auto it = object.find(std::string(key));
  if (it == object.end() || !it->is_string()) return {};
  const std::string& s = it->get_ref<const std::string&>();
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

// Raises ASCII letters only; umlauts and other bytes stay as they are.
std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// An empty country means Germany, as the address form says.
bool domestic(const Json& address) {
  // The country is compared trimmed and upper-cased, so "de" and " Germany " count as domestic;
  // any other value, such as "AT", does not.
  const std::string country = upper(text_at(address, "country"));
  return country.empty() || country == "DE" || country == "D" || country == "DEUTSCHLAND" || country == "GERMANY";
}

// Categories are matched by exact key.
bool has_category(std::span<const ItemRow> items, std::string_view category) {
  return std::any_of(items.begin(), items.end(), [&](const ItemRow& i) { return i.tax_category == category; });
}

// Falls back to the key itself for an unknown category, so the message still names something.
std::string category_label(std::string_view key) {
  const TaxCategory* c = find_tax_category(key);
  return c ? std::string(c->editor_label) : std::string(key);
}

// Missing fields are gathered first so that each gets its own problem line. Either a tax number or
// a VAT id is enough.
void check_issuer(const Json& issuer, const CompanySettings& company, std::vector<std::string>& problems) {
  std::vector<std::string> missing;
  if (text_at(issuer, "name").empty()) missing.push_back("Firmenname");
  if (text_at(issuer, "street").empty()) missing.push_back("Straße");
  if (text_at(issuer, "city").empty()) missing.push_back("Ort");
  if (text_at(issuer, "tax_number").empty() && text_at(issuer, "vat_id").empty())
    missing.push_back("Steuernummer oder USt-IdNr.");
  // The issuer snapshot's legal form wins; the company setting is used only when the snapshot has
  // none.
  std::string legal_form = text_at(issuer, "legal_form");
  if (legal_form.empty()) legal_form = company.legal_form;
  if (legal_form_needs_register(legal_form)) {
    if (text_at(issuer, "register_number").empty()) missing.push_back("Handelsregisternummer");
    if (text_at(issuer, "representatives").empty()) missing.push_back("Geschäftsführer");
  }
  // Corporations print their registered seat beside court and number.
  if ((legal_form == "gmbh" || legal_form == "ug" || legal_form == "ag") && text_at(issuer, "seat").empty())
    missing.push_back("Sitz der Gesellschaft");
  // gmbh, ug and ag are also register forms, so they can miss register number, representatives and
  // seat at once.
  for (const std::string& m : missing)
    problems.push_back("Im Absender fehlt: " + m + " (Einstellungen → Firma & Recht).");
  // The account is printed on the invoice and written into its e-invoice.
  if (const std::string iban = text_at(issuer, "iban"); !iban.empty())
    if (std::string problem = iban_problem(iban); !problem.empty())
      problems.push_back("Die IBAN im Absender ist falsch: " + problem + " (Einstellungen → Firma & Recht)");
  // A VAT id is checked only when present; an empty result from vat_id_blocking_error lets it
  // pass.
  if (const std::string vat_id = text_at(issuer, "vat_id"); !vat_id.empty())
    if (auto problem = vat_id_blocking_error(vat_id))
      problems.push_back("Die USt-IdNr. im Absender ist falsch: " + *problem + " (Einstellungen → Firma & Recht)");
}

void check_recipient(const DocumentRow& document, const Json& recipient, Readiness& r) {
  // The absolute gross is compared, so a credit of -200 € (-20000 cents) also counts as small, and
  // exactly 250 € is still included.
  const bool small_amount = std::abs(document.total_gross_cents.value()) <= kSmallAmountCents;
  const bool named = !text_at(recipient, "company").empty() || !text_at(recipient, "name").empty();
  // A recipient without an address object is read as an empty one, so street, zip and city are all
  // reported missing.
  const Json address = recipient.is_object() && recipient.contains("address") ? recipient["address"] : Json::object();
  std::vector<std::string> missing;
  if (text_at(address, "street").empty()) missing.push_back("Straße");
  if (text_at(address, "zip").empty()) missing.push_back("PLZ");
  if (text_at(address, "city").empty()) missing.push_back("Ort");

  // Up to the small amount, any gap only yields a hint. Above it, a recipient without a name gives
  // one problem whatever the address. Otherwise the missing fields are listed, e.g. "es fehlt:
  // PLZ, Ort.".
  if (!named || !missing.empty()) {
    if (small_amount) {
      r.hints.push_back(
          "Ohne vollständigen Empfänger geht das nur als Kleinbetragsrechnung bis 250 € brutto "
          "(§ 33 UStDV).");
    } else if (!named) {
      r.problems.push_back("Der Empfänger fehlt — wähle einen Kontakt oder eine Firma mit Anschrift.");
    } else {
      std::string list;
      for (const std::string& m : missing) list += (list.empty() ? "" : ", ") + m;
      r.problems.push_back("Die Anschrift des Empfängers ist unvollständig — es fehlt: " + list + ".");
    }
  }
}

void check_tax_cases(const DocumentRow& document, std::span<const ItemRow> items, const Json& issuer,
                     const Json& recipient, const CompanySettings& company, Readiness& r) {
  // A blank note and a note without "§ 19" are separate problems, tested in that order. The regex
  // allows any whitespace between "§" and "19", so "§19 UStG" matches too.
  if (company.small_business) {
    const std::string note = company.small_business_note.value_or("");
    static const std::regex kParagraph19(R"(§\s*19)");
    if (note.find_first_not_of(" \t\r\n") == std::string::npos) {
      r.problems.push_back(
          "Als Kleinunternehmer braucht der Beleg den Hinweis auf § 19 UStG — trag ihn in den "
          "Einstellungen unter „Firma & Recht“ ein.");
    } else if (!std::regex_search(note, kParagraph19)) {
      r.problems.push_back("Der Kleinunternehmer-Hinweis muss auf § 19 UStG verweisen.");
    }
  }
  for (const ItemRow& item : items) {
    // The position is shown plus one, so position 0 reads "Position 1".
    const std::string line = "Position " + std::to_string(item.position + 1);
    const bool taxable =
        item.tax_category == "standard" || item.tax_category == "reduced" || item.tax_category == "zero";
    // Categories other than these three and "small_business", such as "exempt", raise no problem
    // here in either setting.
    if (company.small_business && taxable)
      r.problems.push_back(line + ": Als Kleinunternehmer weist du keine Umsatzsteuer aus — wähle „" +
                           category_label("small_business") + "“.");
    if (!company.small_business && item.tax_category == "small_business")
      r.problems.push_back(line + ": „" + category_label("small_business") +
                           "“ passt nur, wenn das Unternehmen Kleinunternehmer ist.");
  }

  const Json address = recipient.is_object() && recipient.contains("address") ? recipient["address"] : Json::object();
  // The recipient's VAT id is upper-cased, so "de123" counts as German for the starts_with("DE")
  // tests below.
  const std::string recipient_vat = upper(text_at(recipient, "vat_id"));
  // An intra-community line needs both VAT ids, or the document is blocked. A domestic address or
  // a German VAT id only warns.
  if (has_category(items, "intra_community")) {
    if (recipient_vat.empty())
      r.problems.push_back("Für „" + category_label("intra_community") +
                           "“ braucht der Beleg die USt-IdNr. des Empfängers.");
    if (text_at(issuer, "vat_id").empty())
      r.problems.push_back("Für „" + category_label("intra_community") +
                           "“ braucht der Beleg deine eigene USt-IdNr. (Einstellungen → Firma & Recht).");
    if (domestic(address) || recipient_vat.starts_with("DE"))
      r.warnings.push_back(
          "Innergemeinschaftlich an einen Empfänger in Deutschland? Steuerfrei ist nur eine "
          "Lieferung in einen anderen EU-Staat an ein Unternehmen mit dortiger USt-IdNr. "
          "(§ 6a UStG).");
  }
  // A reverse-charge line without the recipient's VAT id only warns.
  if (has_category(items, "reverse_charge") && recipient_vat.empty())
    r.warnings.push_back(
        "Reverse Charge ohne USt-IdNr. des Empfängers: Bei Leistungen ins EU-Ausland gehört sie "
        "auf den Beleg (§ 14a UStG).");
  // Standard or reduced tax to a recipient whose VAT id is not German only warns.
  if ((has_category(items, "standard") || has_category(items, "reduced")) && !recipient_vat.empty() &&
      !recipient_vat.starts_with("DE"))
    r.warnings.push_back(
        "Deutsche Umsatzsteuer an einen Empfänger mit ausländischer USt-IdNr. — prüfe, ob "
        "Reverse Charge oder eine innergemeinschaftliche Lieferung vorliegt.");

  // Tax-free and reverse-charge lines need their reason printed on the document.
  for (const TaxGroup& g : document.tax_groups) {
    // The note counts only when it has a character that is not blank. Each affected tax group is
    // reported separately.
    const bool needs_note = g.tax_category == "zero" || g.tax_category == "exempt" ||
                            g.tax_category == "reverse_charge" || g.tax_category == "intra_community";
    const bool has_note = g.note && g.note->find_first_not_of(" \t\r\n") != std::string::npos;
    if (needs_note && !has_note)
      r.problems.push_back("Für „" + category_label(g.tax_category) +
                           "“ fehlt der Hinweis auf dem Beleg (der Grund der Steuerfreiheit bzw. der "
                           "Steuerschuldnerschaft) — hinterlege ihn beim Steuersatz unter „Steuersätze“.");
  }
}

}  // namespace

// Matches the exact lower-case keys only; these forms make check_issuer require register number
// and representatives.
bool legal_form_needs_register(std::string_view legal_form) {
  static constexpr std::array<std::string_view, 8> kRegister{"registered_trader", "egbr", "ohg", "kg", "ug", "gmbh",
                                                             "gmbh_co_kg",        "ag"};
  return std::find(kRegister.begin(), kRegister.end(), legal_form) != kRegister.end();
}

Readiness check_invoice_ready(const DocumentRow& document, std::span<const ItemRow> items, const Json& issuer,
                              const Json& recipient, const CompanySettings& company) {
  Readiness r;
  // With no items the loop below adds nothing, so this one problem stands for them.
  if (items.empty()) r.problems.push_back("Der Beleg hat noch keine Positionen.");
  for (const ItemRow& item : items) {
    if (item.description.find_first_not_of(" \t\r\n") == std::string::npos)
      r.problems.push_back("Position " + std::to_string(item.position + 1) +
                           " hat keine Beschreibung — Art und Umfang der Leistung gehören auf den Beleg.");
  }
  // A missing issue date blocks every kind, not only tax documents.
  if (!document.issue_date) r.problems.push_back("Das Rechnungsdatum fehlt.");

  // Kinds that are not tax documents skip the issuer, recipient and tax checks and the
  // delivery-date hint.
  if (is_tax_document(document.doc_type)) {
    check_issuer(issuer, company, r.problems);
    check_recipient(document, recipient, r);
    check_tax_cases(document, items, issuer, recipient, company, r);
    if (!document.delivery_date) r.hints.push_back("Kein Leistungsdatum eingetragen — es gilt das Rechnungsdatum.");
  }
  // The due-date comparison runs only when both dates are set, and even then it is only a hint.
  if (document.issue_date && document.due_date && *document.due_date < *document.issue_date)
    r.hints.push_back("Das Fälligkeitsdatum liegt vor dem Rechnungsdatum.");
  r.ready = r.problems.empty();
  return r;
}

}  // namespace velkor::sales::documents::engine
