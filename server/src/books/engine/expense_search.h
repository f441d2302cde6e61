// The free-text search of the expenses list: a row matches when the text, ignoring
// case, occurs in the supplier, the description, the invoice number or one of three
// spellings of the gross amount (123456 cents: "1.234,56", "1234,56", "1234.56").
// The list in the interface filters with the same rule. Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velkor::books::engine {

struct SearchableExpense {
  std::optional<std::string> supplier;
  std::optional<std::string> description;
  std::optional<std::string> invoice_number;
  int64_t gross_cents = 0;
};

// An empty or blank text matches every row.
bool matches_search(const SearchableExpense& row, std::string_view text);

}  // namespace velkor::books::engine
