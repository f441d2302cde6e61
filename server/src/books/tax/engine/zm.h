// The recapitulative statement (ZM): whole euros per line and the quarterly period,
// which § 18a Abs. 1 UStG allows while intra-community supplies of goods stay at or
// below 50,000 € in the current and in each of the four previous quarters. Pure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velkor::books::tax {

inline constexpr int64_t kZmQuarterThresholdCents = 5000000;

// Cents to whole euros, cut toward zero: 123499 → 1234, −550 → −5.
int64_t zm_whole_euros(int64_t cents);

struct QuarterGoods {
  int year;
  int quarter;  // 1–4
  int64_t cents;
};

struct ZmPeriodCheck {
  bool quarter_allowed = true;
  int64_t highest_cents = 0;
  std::string reason;
};

// `quarters`: the current quarter and the four before it.
ZmPeriodCheck zm_period_check(const std::vector<QuarterGoods>& quarters);

}  // namespace velkor::books::tax
