// Default interest to the day: every day after the due date up to today counts with
// the amount open at the end of that day × that day's yearly rate ÷ 100 ÷ 365. The sum
// is kept exact and rounded once to the cent (half up). The rate is the level's own,
// or the statutory one: base rate in force that day + 9 points for a firm, + 5 points
// otherwise (§ 288 Abs. 1 and 2 BGB). Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "common/dates.h"
#include "sales/dunning/engine/rates.h"

namespace velkor::sales::dunning {

struct Payment {
  CivilDate paid_on;
  int64_t amount_cents = 0;  // counter-bookings are negative
};

enum class RateKind { kFixed, kStatutory };

struct InterestRule {
  RateKind kind = RateKind::kFixed;
  Millipercent fixed = 0;  // kFixed: the level's yearly rate
  bool firm = false;       // kStatutory: the recipient is a business (+ 9 instead of + 5)
};

// Days in a row with the same open amount and rate.
struct Segment {
  CivilDate from;
  CivilDate to;  // inclusive
  int days = 0;
  int64_t amount_cents = 0;
  Millipercent rate = 0;
  // The segment's share of the rounded total: the rounded running sum at its end minus
  // that at its start, so the segments add up to the total exactly.
  int64_t interest_cents = 0;
};

struct Interest {
  int64_t cents = 0;
  std::vector<Segment> segments;
  // Half-year dates inside the span without a published base rate (statutory only):
  // the days after them were counted with the last known rate.
  std::vector<CivilDate> missing_base_rates;
  // Statutory only: days before the first known base rate, counted without interest.
  int days_without_base_rate = 0;
};

// The open amount at the end of a day: owed minus every payment up to that day, at least 0.
int64_t open_at(int64_t owed_cents, const std::vector<Payment>& payments, CivilDate day);

// Interest for the days due_date + 1 … today (none when today is not after due_date).
Interest default_interest(int64_t owed_cents, const std::vector<Payment>& payments, CivilDate due_date, CivilDate today,
                          const InterestRule& rule, const BaseRates& base_rates);

}  // namespace velkor::sales::dunning
