// The list search: supplier, description, invoice number and three spellings of gross.
#include "books/engine/expense_search.h"

#include <gtest/gtest.h>

namespace velkor::books::engine {
namespace {

TEST(ExpenseSearch, FindsTextIgnoringCaseAndTheAmountInThreeSpellings) {
  const SearchableExpense row{"Büro Müller & Söhne", "Toner 50%_rabatt", "RE-2026/17", 123456};
  struct Case {
    const char* text;
    bool hit;
  };
  // "50%_" and "_" match only as literal characters. "1.234.56" fails because no spelling mixes
  // grouping dots with a decimal point. "234,5" hits as a substring of the amount.
  const Case cases[] = {
      {"", true},          {"  ", true},         {"MÜLLER", true},   {"toner", true},   {"50%_", true},
      {"50%x", false},     {"re-2026/17", true}, {"1.234,56", true}, {"1234,56", true}, {"1234.56", true},
      {"1.234.56", false}, {"234,5", true},      {"Schmidt", false}, {"_", true},       {"%", true},
  };
  for (const auto& c : cases) EXPECT_EQ(matches_search(row, c.text), c.hit) << c.text;
  // An empty row with gross 0 can match only through its amount spellings, none of which contains
  // "x". A negative amount is found with its minus sign.
  EXPECT_FALSE(matches_search(SearchableExpense{std::nullopt, std::nullopt, std::nullopt, 0}, "x"));
  EXPECT_TRUE(matches_search(SearchableExpense{std::nullopt, std::nullopt, std::nullopt, -500}, "-5,00"));
}

}  // namespace
}  // namespace velkor::books::engine
