/*
 * Cuts ZM amounts to whole euros and judges the filing period from quarterly goods totals.
 * zm_period_check passes over the quarters once, keeps the highest total and the first quarter
 * above the threshold, and builds the German reason from that quarter. An empty list allows
 * quarterly filing with highest 0.
 */
#include "books/tax/engine/zm.h"

#include <algorithm>

namespace velkor::books::tax {

int64_t zm_whole_euros(int64_t cents) { return cents / 100; }  // C++ division cuts toward zero

ZmPeriodCheck zm_period_check(const std::vector<QuarterGoods>& quarters) {
  ZmPeriodCheck c;
  const QuarterGoods* over = nullptr;
  for (const auto& q : quarters) {
    c.highest_cents = std::max(c.highest_cents, q.cents);
    // The test is strictly above, so exactly 5,000,000 cents still allows quarterly filing. Only
    // the first offending quarter in list order is named in the reason.
    if (q.cents > kZmQuarterThresholdCents && !over) over = &q;
  }
  c.quarter_allowed = over == nullptr;
  c.reason =
      c.quarter_allowed
          ? "Die innergemeinschaftlichen Warenlieferungen lagen im laufenden und in jedem der vier vorangegangenen "
            "Quartale bei höchstens 50.000 € — die Meldung darf vierteljährlich abgegeben werden (§ 18a Abs. 1 "
            "UStG)."
          : "Im " + std::to_string(over->quarter) + ". Quartal " + std::to_string(over->year) +
                " lagen die innergemeinschaftlichen Warenlieferungen über 50.000 € — die Meldung ist monatlich "
                "abzugeben (§ 18a Abs. 1 UStG).";
  return c;
}

}  // namespace velkor::books::tax
