// Cash spread over tax groups, the cancellation cap, the ZM euros and period rule and
// the Kleinunternehmer limits.
#include "books/tax/engine/cash_basis.h"

#include <gtest/gtest.h>

#include "books/tax/engine/small_business_limit.h"
#include "books/tax/engine/zm.h"

namespace velkor::books::tax {
namespace {

TEST(CashBasis, PaymentsSpreadOverGroupsAddUp) {
  const std::vector<GroupAmount> groups = {{10000, 1900}, {5000, 350}};  // 119 € and 53.50 €
  // 8625 is half the total gross of 17250, so each group gets half its gross, split at its own
  // net-to-tax ratio.
  const auto half = spread_payment(8625, groups);
  ASSERT_EQ(half.size(), 2u);
  EXPECT_EQ(half[0].net + half[0].tax + half[1].net + half[1].tax, 8625);
  EXPECT_EQ(half[0].net, 5000);
  EXPECT_EQ(half[0].tax, 950);
  EXPECT_EQ(half[1].net, 2500);
  EXPECT_EQ(half[1].tax, 175);
  // Paying the whole gross gives back each group's own net and tax.
  const auto full = spread_payment(17250, groups);
  EXPECT_EQ(full[0].net, 10000);
  EXPECT_EQ(full[1].tax, 350);
  // Negative (a cancellation) keeps the signs of its groups.
  const auto back = spread_payment(-11900, {{-10000, -1900}});
  EXPECT_EQ(back[0].net, -10000);
  EXPECT_EQ(back[0].tax, -1900);
  EXPECT_TRUE(spread_payment(100, {}).empty());
}

TEST(CashBasis, CancellationCountsAtMostWhatWasReceived) {
  // The reversal is capped by what the invoice received, and nothing received reverses nothing.
  EXPECT_EQ(cancellation_cash(-11900, 5000), -5000);
  EXPECT_EQ(cancellation_cash(-11900, 20000), -11900);
  EXPECT_EQ(cancellation_cash(-11900, 0), 0);
}

TEST(Zm, WholeEurosCutTowardZero) {
  // Cuts toward zero: −550 cents gives −5, not −6.
  EXPECT_EQ(zm_whole_euros(123499), 1234);
  EXPECT_EQ(zm_whole_euros(-550), -5);
  EXPECT_EQ(zm_whole_euros(99), 0);
}

TEST(Zm, QuarterlyWhileEveryQuarterStaysAt50000) {
  // Five quarters, newest first. 5000000 cents (50,000 €) in one quarter still allows quarterly
  // filing.
  std::vector<QuarterGoods> q = {{2026, 4, 5000000}, {2026, 3, 100}, {2026, 2, 0}, {2026, 1, 0}, {2025, 4, 0}};
  EXPECT_TRUE(zm_period_check(q).quarter_allowed);
  q[4].cents = 5000001;  // the oldest of the five quarters still counts
  // One cent over in any of the five quarters, even the oldest, forbids it, and highest_cents and
  // reason name that quarter.
  const ZmPeriodCheck c = zm_period_check(q);
  EXPECT_FALSE(c.quarter_allowed);
  EXPECT_EQ(c.highest_cents, 5000001);
  EXPECT_NE(c.reason.find("4. Quartal 2025"), std::string::npos);
}

TEST(SmallBusinessLimit, DatedLimitsAndStages) {
  struct C {
    int year;
    bool founding;
    int64_t now, before;
    const char* stage;
    int64_t limit;
  };
  // Turnover this year and last year in cents. In 2026 the limit is 100,000 €, and more than
  // 25,000 € last year gives prev_year_exceeded. In 2024 the limit is 50,000 € and the
  // previous-year line is 22,000 €.
  const C cases[] = {
      {2026, false, 1000000, 2000000, "ok", 10000000},
      {2026, false, 1000000, 2500001, "prev_year_exceeded", 10000000},
      {2026, false, 10000001, 0, "exceeded", 10000000},
      {2026, false, 8000000, 0, "achtung", 10000000},
      {2026, true, 2500001, 9000000, "exceeded", 2500000},  // founding year: 25,000 €, no previous year
      {2024, false, 4000000, 2200000, "achtung", 5000000},
      {2024, false, 1000000, 2200001, "prev_year_exceeded", 5000000},
  };
  for (const C& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + " " + c.stage);
    const SmallBusinessStatus s = small_business_status(c.year, c.founding, c.now, c.before);
    EXPECT_EQ(s.stage, c.stage);
    EXPECT_EQ(s.limit, c.limit);
  }
}

}  // namespace
}  // namespace velkor::books::tax
