/*
 * Matches one expense row against a search text. The text is trimmed and case-folded, then looked
 * for in the three text fields and in three spellings of the gross amount built by the money
 * formatters.
 */
#include "books/engine/expense_search.h"

#include <algorithm>

#include "common/money.h"
#include "common/text_case.h"

namespace velkor::books::engine {

bool matches_search(const SearchableExpense& row, std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return true;
  const auto last = text.find_last_not_of(" \t\r\n");
  const std::string needle = fold_case(text.substr(first, last - first + 1));
  auto has = [&](const std::string& hay) { return fold_case(hay).find(needle) != std::string::npos; };
  for (const auto* field : {&row.supplier, &row.description, &row.invoice_number})
    if (*field && has(**field)) return true;
  std::string grouped = format_eur(Cents(row.gross_cents));  // "1.234,56 €"
  // Cuts at the last space to drop the currency sign; a text without a space stays whole.
  grouped = grouped.substr(0, grouped.rfind(' '));
  const std::string plain = format_edit(Cents(row.gross_cents));  // "1234,56"
  std::string point = plain;
  std::replace(point.begin(), point.end(), ',', '.');
  return has(grouped) || has(plain) || has(point);
}

}  // namespace velkor::books::engine
