/*
 * Tests RowSheet and RowEvaluation through value_of. It covers trimmed, case-insensitive name
 * matching, caller values taking precedence over rows, cycle messages that depend on which row is
 * asked for first, row errors raised where the row is used, one computation per row, and the
 * nesting and number size limits. shown turns a result into one comparable string: the
 * German-formatted value, or the error message.
 */
#include "commerce/formula/named_rows.h"

#include <gtest/gtest.h>

#include "common/decimal/decimal_text.h"

namespace velkor::commerce {
namespace {

std::string shown(const Result<decimal::Decimal>& r) { return r ? decimal::format_decimal(*r) : r.error().message; }

TEST(NamedRows, RowsReferToRowsByTrimmedCaseInsensitiveName) {
  RowSheet sheet;
  sheet.add_formula(" Miete Büro ", "1.250,00");
  sheet.add_formula("Jahr", "[miete BÜRO] * 12 + Nebenkosten");
  sheet.add_value("Nebenkosten", *decimal::parse_decimal("300"));
  sheet.add_formula("jahr", "999");  // a second row of the same name does not count
  RowEvaluation evaluation(sheet, {});
  // "Miete Büro" is 1.250,00, so "Jahr" is 1250 * 12 + 300 = 15.300,00. The second "jahr" row with
  // 999 is never reached.
  EXPECT_EQ(shown(evaluation.value_of("JAHR ")), "15.300,00");
}

TEST(NamedRows, CallerValuesTakePrecedence) {
  RowSheet sheet;
  sheet.add_formula("umsatz", "1/0");
  sheet.add_formula("gewinn", "umsatz - kosten");
  sheet.add_value("kosten", std::nullopt);
  // The caller value "Umsatz" folds to the row's key "umsatz", so the formula 1/0 never runs.
  // "gewinn" still fails, because the row "kosten" has no value.
  RowEvaluation evaluation(sheet, {{"Umsatz", decimal::Decimal::from_integer(100)}});
  EXPECT_EQ(shown(evaluation.value_of("umsatz")), "100,00");
  EXPECT_EQ(shown(evaluation.value_of("gewinn")), "„kosten\" hat keinen Wert.");
  EXPECT_EQ(shown(evaluation.value_of("steuer")), "„steuer\" kenne ich nicht.");
}

TEST(NamedRows, CyclesFailNamingTheRowEvaluatedFirst) {
  RowSheet sheet;
  sheet.add_formula("A", "B + 1");
  sheet.add_formula("B", "a * 2");
  sheet.add_formula("C", "c");
  sheet.add_formula("D", "wenn(0; D; 4)");  // a reference that is never taken is no cycle
  {
    RowEvaluation evaluation(sheet, {});
    EXPECT_EQ(shown(evaluation.value_of("A")), "Ringbezug über „A\".");
    // B was already computed while A was running, and its cached result is the cycle error that
    // names A.
    EXPECT_EQ(shown(evaluation.value_of("B")), "Ringbezug über „A\".");
    EXPECT_EQ(shown(evaluation.value_of("C")), "Ringbezug über „C\".");
    // With a condition of 0, wenn takes its third argument, so the reference to D is never
    // resolved.
    EXPECT_EQ(shown(evaluation.value_of("D")), "4,00");
  }
  RowEvaluation other_order(sheet, {});
  // A fresh evaluation that starts from b re-enters B first, so now B is the row named.
  EXPECT_EQ(shown(other_order.value_of("b")), "Ringbezug über „B\".");
  EXPECT_EQ(shown(other_order.value_of("a")), "Ringbezug über „B\".");
}

TEST(NamedRows, ErrorsOfReferencedRowsAreRaisedWhereTheyAreUsed) {
  RowSheet sheet;
  sheet.add_formula("kaputt", "1 +");
  sheet.add_formula("null", "1/0");
  sheet.add_formula("nutzt", "kaputt * 2");
  sheet.add_formula("teilt", "5 + null");
  RowEvaluation evaluation(sheet, {});
  EXPECT_EQ(shown(evaluation.value_of("nutzt")), "Die Formel hört mitten drin auf.");
  EXPECT_EQ(shown(evaluation.value_of("teilt")), "Geteilt durch null.");
}

// A row is computed once per evaluation: a diamond of references costs one
// computation per row, not one per path (2^30 paths here).
TEST(NamedRows, EachRowIsComputedOnce) {
  RowSheet sheet;
  sheet.add_value("r0", decimal::Decimal::from_integer(1));
  for (int i = 1; i <= 30; ++i)
    sheet.add_formula("r" + std::to_string(i), "r" + std::to_string(i - 1) + " + r" + std::to_string(i - 1));
  RowEvaluation evaluation(sheet, {});
  // Each row doubles the one before it, starting from r0 = 1, so r30 = 2^30. Without the cache the
  // evaluation would follow all 2^30 paths.
  EXPECT_EQ(shown(evaluation.value_of("r30")), "1.073.741.824,00");
}

TEST(NamedRows, LongChainsFailInsteadOfExhaustingTheStack) {
  RowSheet sheet;
  sheet.add_value("r0", decimal::Decimal::from_integer(0));
  for (int i = 1; i <= 20000; ++i) sheet.add_formula("r" + std::to_string(i), "(r" + std::to_string(i - 1) + " + 1)");
  RowEvaluation evaluation(sheet, {});
  // Each row adds 1 to the one before it, so r500 is 500. The test expects the far longer chain to
  // r20000 to end in the nesting error.
  EXPECT_EQ(shown(evaluation.value_of("r500")), "500,00");
  EXPECT_EQ(shown(evaluation.value_of("r20000")), "Die Formel ist zu verschachtelt.");
}

TEST(NamedRows, SquaringRowsStopAtTheSizeLimit) {
  RowSheet sheet;
  sheet.add_value("r0", decimal::Decimal::from_integer(10));
  for (int i = 1; i <= 40; ++i)
    sheet.add_formula("r" + std::to_string(i), "r" + std::to_string(i - 1) + " * r" + std::to_string(i - 1));
  RowEvaluation evaluation(sheet, {});
  // Each row squares the one before it, so r_i = 10^(2^i). The test expects the chain to stop at
  // the size limit long before r40.
  EXPECT_EQ(shown(evaluation.value_of("r40")), "Die Zahl ist zu groß.");
}

}  // namespace
}  // namespace velkor::commerce
