// The document kinds an area issues and the tax categories of their lines: keys,
// German labels, which kinds are tax documents and how their number ranges start.
// Constant tables and pure lookups; thread-safe.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velkor::sales::documents::engine {

struct BuiltInKind {
  std::string_view key;
  std::string_view label;
  std::string_view plural;
  // Tax documents carry an e-invoice; type_code is its document type (0 otherwise).
  bool tax_document;
  int type_code;
  bool payment_reference;
  // Starts the kind's default number pattern; one per kind, so that the ranges of two
  // kinds never print the same number.
  std::string_view range_prefix;
};

// invoice, quote, order_confirmation, delivery_note, credit_note, cancellation.
std::span<const BuiltInKind> built_in_kinds();
// nullptr for an own kind.
const BuiltInKind* find_built_in_kind(std::string_view key);
bool is_tax_document(std::string_view doc_type);

// An area's own kind, as a row of `document_types`.
struct DocumentTypeRow {
  std::string key;
  std::string label;
  std::optional<std::string> plural;
  std::optional<std::string> number_pattern;
  bool active = true;
};

// The label of a kind: the matching own row's label, else the built-in label,
// else the key itself. The plural falls back to the label.
std::string kind_label(std::string_view key, std::span<const DocumentTypeRow> own_kinds);
std::string kind_plural(std::string_view key, std::span<const DocumentTypeRow> own_kinds);

struct TaxCategory {
  std::string_view key;
  std::string_view editor_label;
  std::string_view rate_table_label;
  bool offered_small_business;
  // Categories whose tax is zero by law; a missing rate row means 0 %, not an error.
  bool zero_by_law;
};

// In display order: standard, reduced, zero, exempt, reverse_charge,
// intra_community, small_business.
std::span<const TaxCategory> tax_categories();
const TaxCategory* find_tax_category(std::string_view key);

// The categories the line editor offers, in its order; a new line takes the first.
std::vector<std::string_view> offered_tax_categories(bool small_business);

}  // namespace velkor::sales::documents::engine
