/*
 * Tests the grid's key check, range expansion and evaluation, showing each result as its value or
 * "kein Wert", followed by " / " and the error message when there is one.
 */
#include "commerce/formula/grid.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/decimal/decimal_text.h"

namespace velkor::commerce {
namespace {

std::string shown(const GridResult& r) {
  std::string out = r.value ? decimal::format_decimal(*r.value) : "kein Wert";
  if (r.error) out += " / " + r.error->message;
  return out;
}

// Rejected: row zero, leading zero, three letters, row 10000, digit first, no row, umlaut,
// trailing blank and empty text.
TEST(Grid, CellKeys) {
  EXPECT_EQ(cell_key("a1"), "A1");
  EXPECT_EQ(cell_key("ZZ9999"), "ZZ9999");
  for (const char* bad : {"A0", "A01", "AAA1", "A10000", "1A", "A", "Ä1", "A1 ", ""})
    EXPECT_EQ(cell_key(bad), std::nullopt) << bad;
}

// B2:A1 is reordered to A1 … B2, and Z1:AB1 crosses from Z to AA.
TEST(Grid, ExpandsRangesColumnByColumn) {
  EXPECT_EQ(expand_ranges("SUMME(B2:A1)"), "SUMME(A1;A2;B1;B2)");
  EXPECT_EQ(expand_ranges("Z1:AB1*2"), "Z1;AA1;AB1*2");
  const std::string column = expand_ranges("A1:A400");
  EXPECT_EQ(column.substr(0, 9), "A1;A2;A3;");
  EXPECT_EQ(std::count(column.begin(), column.end(), ';'), 399);
  const std::string square = expand_ranges("A1:T20");  // 20 × 20 = 400 cells: expanded
  EXPECT_EQ(std::count(square.begin(), square.end(), ';'), 399);
  EXPECT_EQ(square.substr(square.size() - 4), ";T20");
  EXPECT_EQ(expand_ranges("A1:U20"), "A1:U20");  // 21 × 20 = 420 cells stay as written
  // XA1 is one word with three letters, so the range is left as written.
  EXPECT_EQ(expand_ranges("XA1:B2"), "XA1:B2");  // part of a longer name
  EXPECT_EQ(expand_ranges("A01:B2"), "A01:B2");
}

// A1 = 1 234,5 and A2 = 2, so B1 = 1 236,5 × −1 = −1 236,5 and C1 = −618,25.
TEST(Grid, EvaluatesFormulasNumbersAndRanges) {
  const std::vector<std::pair<std::string, std::string>> cells = {
      {"a1", "1.234,50 €"}, {"A2", "2"},      {"B1", "=summe(a1:a2) * b2"}, {"B2", "-1"}, {"C1", "=b1 / 2"},
      {"C2", "abc"},        {"Summe", "=1/0"}};  // "Summe" is no cell key and ignored
  EXPECT_EQ(shown(evaluate_grid(cells, "c1")), "-618,25");
  // C2 keeps no digits, so it has no value and, being a plain cell, no error.
  EXPECT_EQ(shown(evaluate_grid(cells, "C2")), "kein Wert");
  EXPECT_EQ(shown(evaluate_grid(cells, "D9")), "kein Wert");
}

// The cycle is C1's own error; for D1 the value 10 comes with B1's division error, the first
// failing formula cell.
TEST(Grid, ResultCellErrorComesFirstThenTheFirstFailingCell) {
  const std::vector<std::pair<std::string, std::string>> cells = {
      {"A1", "5"}, {"B1", "=A1/0"}, {"C1", "=C2"}, {"C2", "=C1"}, {"D1", "=A1*2"}};
  EXPECT_EQ(shown(evaluate_grid(cells, "C1")), "kein Wert / Ringbezug über „C1\".");
  EXPECT_EQ(shown(evaluate_grid(cells, "D1")), "10,00 / Geteilt durch null.");
}

TEST(Grid, ARangeOfMoreThan400CellsFailsAtTheColon) {
  std::vector<std::pair<std::string, std::string>> cells = {{"A1", "1"}, {"Z1", "=SUMME(A1:U20)"}};
  EXPECT_EQ(shown(evaluate_grid(cells, "Z1")), "kein Wert / Mit „:\" kann die Formel nichts anfangen.");
  // Expanded, the range names A2 … T20, and A2 is the first of them missing from the sheet.
  cells[1].second = "=SUMME(A1:T20)";  // 400 cells: expanded, then A2 is missing
  EXPECT_EQ(shown(evaluate_grid(cells, "Z1")), "kein Wert / „A2\" kenne ich nicht.");
}

TEST(Grid, LengthCountsTheFormulaAsWritten) {
  // 9 000 characters as written, far more once the ranges are expanded.
  std::string many = "=0";
  while (many.size() < 9000) many += "+SUMME(A1:A20)";
  std::vector<std::pair<std::string, std::string>> cells = {{"B1", many}};
  for (int row = 1; row <= 20; ++row) cells.emplace_back("A" + std::to_string(row), "1");
  // 643 copies of "+SUMME(A1:A20)" bring "=0" to 9 004 characters, each copy adding 20, so 12 860.
  EXPECT_EQ(shown(evaluate_grid(cells, "B1")), "12.860,00");
  const std::vector<std::pair<std::string, std::string>> too_long = {{"A1", "1"},
                                                                     {"B1", "=" + std::string(10001, '1')}};
  // The 10 001 characters after "=" exceed the 10 000 allowed.
  EXPECT_EQ(shown(evaluate_grid(too_long, "B1")), "kein Wert / Die Formel ist zu lang.");
}

}  // namespace
}  // namespace velkor::commerce
