#include "sales/dunning/engine/interest.h"

#include <algorithm>

namespace velkor::sales::dunning {
namespace {

// Amount × rate × days can pass 2^63 for large amounts; the exact sum needs 128 bits.
__extension__ typedef __int128 Wide;

// cents × millipercent per day, summed; a year's interest is sum ÷ (100 × 1000 × 365).
constexpr Wide kDivisor = 100 * 1000 * 365;

int64_t rounded(Wide exact) {
  // Half up, away from zero for negative values (which never occur: rates are clamped).
  const Wide q = (exact + kDivisor / 2) / kDivisor;
  return static_cast<int64_t>(q);
}

}  // namespace

int64_t open_at(int64_t owed_cents, const std::vector<Payment>& payments, CivilDate day) {
  int64_t paid = 0;
  for (const Payment& p : payments)
    if (p.paid_on <= day) paid += p.amount_cents;
  return std::max<int64_t>(owed_cents - paid, 0);
}

Interest default_interest(int64_t owed_cents, const std::vector<Payment>& payments, CivilDate due_date, CivilDate today,
                          const InterestRule& rule, const BaseRates& base_rates) {
  Interest out;
  if (today <= due_date) return out;
  if (rule.kind == RateKind::kFixed && rule.fixed <= 0) return out;  // the level charges no interest
  if (rule.kind == RateKind::kStatutory) out.missing_base_rates = base_rates.missing_between(due_date, today);
  Wide running = 0;
  for (CivilDate day = add_days(due_date, 1); day <= today; day = add_days(day, 1)) {
    const int64_t amount = open_at(owed_cents, payments, day);
    Millipercent rate = rule.fixed;
    if (rule.kind == RateKind::kStatutory) {
      const auto base = base_rates.on(day);
      if (!base) {
        ++out.days_without_base_rate;
        rate = 0;
      } else {
        rate = *base + (rule.firm ? 9000 : 5000);
      }
    }
    rate = std::max<Millipercent>(rate, 0);
    const Wide before = running;
    running += static_cast<Wide>(amount) * rate;
    const int64_t share = rounded(running) - rounded(before);
    if (!out.segments.empty() && out.segments.back().amount_cents == amount && out.segments.back().rate == rate) {
      Segment& s = out.segments.back();
      s.to = day;
      ++s.days;
      s.interest_cents += share;
    } else {
      out.segments.push_back(Segment{day, day, 1, amount, rate, share});
    }
  }
  out.cents = rounded(running);
  return out;
}

}  // namespace velkor::sales::dunning
