// The amount rules on the case table the expense form shares, and the input tax of
// entertainment, private use and ordinary shares.
#include "books/engine/amounts.h"

#include <gtest/gtest.h>

#include "common/case_file.h"

namespace velkor::books::engine {
namespace {

TEST(ExpenseAmounts, PlausibilityFollowsTheSharedCaseTable) {
  const auto cases = testing::load_cases("common/cases/expense_plausibility.json");
  for (const auto& c : cases.at("faelle")) {
    // The shared table gives rates in whole percent, so they are scaled by 100 to hundredths.
    const auto problems =
        plausibility_problems(c.at("net"), c.at("tax"), c.at("gross"), c.at("rate").get<int64_t>() * 100);
    EXPECT_EQ(problems, c.at("problems").get<std::vector<std::string>>()) << c.at("name");
  }
}

TEST(ExpenseAmounts, TaxInGrossRoundsHalfAwayFromZero) {
  struct Case {
    int64_t gross;
    RateHundredths rate;
    int64_t tax;
  };
  // Traces: 119 at 1900 gives (452,200 + 11,900) / 23,800 = 19. -1 gives 0 because its magnitude
  // rounds down to zero. 2020 at 1000 gives 4,051,000 / 22,000 = 184.
  const Case cases[] = {
      {11900, 1900, 1900}, {-11900, 1900, -1900}, {11600, 1600, 1600}, {10700, 700, 700},
      {5000, 0, 0},        {119, 1900, 19},       {-1, 1900, 0},       {1000, 1000, 91},  // 90,909… → 91
      {2020, 1000, 184},   {-2020, 1000, -184},                                           // 183,6… → 184
  };
  for (const auto& c : cases) EXPECT_EQ(tax_in_gross(c.gross, c.rate), c.tax) << c.gross << " at " << c.rate;
  EXPECT_EQ(rate_text(1900), "19");
  EXPECT_EQ(rate_text(1070), "10,7");
}

TEST(ExpenseAmounts, EntertainmentDeductsItsWholeInputTaxPrivateUseOnlyTheShare) {
  // Entertainment keeps all 1900 of the tax despite the 70 % share; the ordinary account gives
  // 1900 × 70 / 100 = 1330.
  EXPECT_EQ(deductible_input_tax(1900, 70, false, is_entertainment_account("Bewirtungskosten")), 1900);
  EXPECT_EQ(deductible_input_tax(1900, 70, false, is_entertainment_account("Kfz-Kosten")), 1330);
  // Half a cent rounds away from zero for both signs.
  EXPECT_EQ(deductible_input_tax(1901, 50, false, false), 951);  // 950,5 → 951
  EXPECT_EQ(deductible_input_tax(-1901, 50, false, false), -951);
  // Private use zeroes the input tax even at a 100 % share.
  EXPECT_EQ(deductible_input_tax(1900, 100, true, false), 0);
  EXPECT_TRUE(is_entertainment_account("BEWIRTUNG Kunden"));
  EXPECT_FALSE(is_entertainment_account("Werbung"));
}

}  // namespace
}  // namespace velkor::books::engine
