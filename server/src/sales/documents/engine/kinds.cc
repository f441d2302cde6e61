/*
 * Holds the built-in document kinds and the tax categories of lines as constant tables and looks
 * them up by key with linear scans. Own kinds from an area's document_types rows only override
 * labels and plurals. Every other property, including whether a kind is a tax document, comes from
 * the built-in table alone.
 */
#include "sales/documents/engine/kinds.h"

#include <algorithm>
#include <array>

namespace velkor::sales::documents::engine {
namespace {

// Columns follow BuiltInKind: key, label, plural, tax_document, type_code, payment_reference,
// range_prefix; only invoice, credit_note and cancellation are tax documents, and only they have a
// non-zero type_code.
constexpr std::array<BuiltInKind, 6> kKinds{{
    {"invoice", "Rechnung", "Rechnungen", true, 380, true, "RE"},
    {"quote", "Angebot", "Angebote", false, 0, false, "AN"},
    {"order_confirmation", "Auftragsbestätigung", "Auftragsbestätigungen", false, 0, true, "AB"},
    {"delivery_note", "Lieferschein", "Lieferscheine", false, 0, false, "LS"},
    {"credit_note", "Gutschrift", "Gutschriften", true, 381, true, "GU"},
    {"cancellation", "Storno", "Stornos", true, 384, true, "ST"},
}};

// Columns follow TaxCategory; the small-business flag is set for exactly the four categories that
// offered_tax_categories(true) lists, but neither is derived from the other.
constexpr std::array<TaxCategory, 7> kCategories{{
    {"standard", "Regelsteuersatz", "Regelsteuersatz", false, false},
    {"reduced", "Ermäßigt", "Ermäßigt", false, false},
    {"zero", "Steuerfreie Ausfuhr", "Steuerfreie Ausfuhr", false, true},
    {"exempt", "Steuerfrei (§4 UStG)", "Steuerfrei (§4)", true, true},
    {"reverse_charge", "Reverse Charge (§13b)", "Reverse Charge (§13b)", true, true},
    {"intra_community", "Innergemeinschaftlich", "Innergemeinschaftlich", true, true},
    {"small_business", "Kleinunternehmer (§19)", "Kleinunternehmer (§19)", true, true},
}};

// Returns the first row with the key, so when keys repeat, later rows are never seen.
const DocumentTypeRow* find_own(std::string_view key, std::span<const DocumentTypeRow> own) {
  auto it = std::find_if(own.begin(), own.end(), [&](const DocumentTypeRow& r) { return r.key == key; });
  return it == own.end() ? nullptr : &*it;
}

}  // namespace

std::span<const BuiltInKind> built_in_kinds() { return kKinds; }

const BuiltInKind* find_built_in_kind(std::string_view key) {
  for (const BuiltInKind& k : kKinds)
    if (k.key == key) return &k;
  return nullptr;
}

bool is_tax_document(std::string_view doc_type) {
  const BuiltInKind* k = find_built_in_kind(doc_type);
  return k != nullptr && k->tax_document;
}

std::string kind_label(std::string_view key, std::span<const DocumentTypeRow> own_kinds) {
  if (const DocumentTypeRow* row = find_own(key, own_kinds); row && !row->label.empty()) return row->label;
  if (const BuiltInKind* k = find_built_in_kind(key)) return std::string(k->label);
  return std::string(key);
}

// Falls back from the own plural to the own label before the built-in plural; e.g. an own
// "invoice" row labelled "Faktura" with no plural yields "Faktura", not "Rechnungen".
std::string kind_plural(std::string_view key, std::span<const DocumentTypeRow> own_kinds) {
  if (const DocumentTypeRow* row = find_own(key, own_kinds); row && row->plural && !row->plural->empty())
    return *row->plural;
  if (const DocumentTypeRow* row = find_own(key, own_kinds); row && !row->label.empty()) return row->label;
  if (const BuiltInKind* k = find_built_in_kind(key)) return std::string(k->plural);
  return std::string(key);
}

std::span<const TaxCategory> tax_categories() { return kCategories; }

const TaxCategory* find_tax_category(std::string_view key) {
  for (const TaxCategory& c : kCategories)
    if (c.key == key) return &c;
  return nullptr;
}

std::vector<std::string_view> offered_tax_categories(bool small_business) {
  if (small_business) return {"small_business", "reverse_charge", "intra_community", "exempt"};
  return {"standard", "reduced", "zero", "exempt", "reverse_charge", "intra_community"};
}

}  // namespace velkor::sales::documents::engine
