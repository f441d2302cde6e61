/*
 * Checks factor_from_double against a table of numbers and their expected fractions, and checks
 * that it refuses non-finite input. It also checks the percentage, VAT and multiplication helpers
 * on values read with parse_decimal and shown with format_decimal.
 */
#include "common/decimal/factor.h"

#include <gtest/gtest.h>

#include <cmath>

#include "common/case_file.h"
#include "common/decimal/decimal_text.h"

namespace velkor::decimal {
namespace {

// The table comes from Node (cases/make_factor_cases.js): its number-to-text decides
// the shortest digits and where exponent form begins.
TEST(Factor, MatchesJavaScriptNumberText) {
  const auto cases = velkor::testing::load_cases("common/decimal/cases/factors.json");
  // Guards against an empty or cut-short table, which would let the loop below pass without
  // checking anything.
  ASSERT_GT(cases["factors"].size(), 30u);
  for (const auto& c : cases["factors"]) {
    SCOPED_TRACE(c["text"].get<std::string>());
    auto f = factor_from_double(c["value"].get<double>());
    ASSERT_TRUE(f.ok());
    EXPECT_EQ(f->numerator, BigInt(c["numerator"].get<std::string>()));
    EXPECT_EQ(f->scale, c["scale"].get<int>());
  }
}

TEST(Factor, RefusesNonFiniteNumbers) {
  EXPECT_EQ(factor_from_double(std::nan("")).error().message, "Keine gültige Zahl: NaN");
  EXPECT_EQ(factor_from_double(-INFINITY).error().code, "factor_not_finite");
}

TEST(Factor, PercentagesAndVatAreExact) {
  auto money = [](const char* text) { return *parse_decimal(text); };
  const Factor vat = *factor_from_double(19);
  const Factor reduced = *factor_from_double(7);
  EXPECT_EQ(format_decimal(percent_of(money("100"), vat)), "19,00");
  EXPECT_EQ(format_decimal(gross_from_net(money("100"), vat)), "119,00");
  EXPECT_EQ(format_decimal(*net_from_gross(money("119"), vat)), "100,00");
  // 10 ÷ 1.07 = 9.345794392523…, shown with eleven decimals.
  EXPECT_EQ(format_decimal(*net_from_gross(money("10"), reduced), 11), "9,34579439252");
  // 0.1 is one tenth, not the binary neighbour 0.1000000000000000055…
  EXPECT_EQ(times(money("3"), *factor_from_double(0.1)), money("0,3"));
  // 1.0 / 3 reaches the factor as its shortest text with sixteen threes, and the product keeps
  // eleven decimals.
  EXPECT_EQ(format_decimal(times(money("1"), *factor_from_double(1.0 / 3)), 11), "0,33333333333");
  // At −100 % the divisor 100 × 1 + (−100) is zero.
  EXPECT_EQ(net_from_gross(money("10"), *factor_from_double(-100)).error().message, "Division durch null");
  EXPECT_EQ(to_decimal(*factor_from_double(1.5e-7)), money("0,00000015"));
}

}  // namespace
}  // namespace velkor::decimal
