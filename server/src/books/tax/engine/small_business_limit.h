// The turnover limits of the Kleinunternehmer rule (§ 19 UStG) as dated data, and the
// state of a company measured against them. From 2025 the previous year must stay at
// or below 25,000 € and the current year ends the rule with the turnover that exceeds
// 100,000 €; in the founding year 25,000 € apply. Before 2025: 22,000 € last year and
// 50,000 € expected this year (the program measures the turnover so far). Pure.
#pragma once

#include <cstdint>
#include <string>

namespace velkor::books::tax {

struct SmallBusinessLimits {
  int from_year;
  int64_t previous_year_cents;
  int64_t current_year_cents;
  int64_t founding_year_cents;
  bool current_ends_at_once;  // from 2025 the exceeding turnover itself is taxable
};

const SmallBusinessLimits& small_business_limits(int year);

struct SmallBusinessStatus {
  int64_t limit = 0;
  int64_t rest = 0;
  double percent = 0;
  int64_t previous_limit = 0;
  std::string stage;  // ok, achtung, exceeded, prev_year_exceeded
  std::string title;
  std::string text;
  std::string hint;
};

SmallBusinessStatus small_business_status(int year, bool founding_year, int64_t turnover, int64_t previous_turnover);

}  // namespace velkor::books::tax
