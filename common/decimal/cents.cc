/*
 * Converts between Decimal's raw scale of 10^11 and integer cents, one cent being 10^9 raw units.
 * Outgoing amounts are rounded by div_nonzero and then range-checked. Incoming doubles are checked
 * for finiteness here and then by guard_cents.
 */
#include "common/decimal/cents.h"

#include <cmath>

#include "common/js_number.h"

namespace velkor::decimal {
namespace {

// 10^(11 − 2) = 10^9 raw units per cent.
const BigInt& cent_unit() { return pow10(Decimal::kScale - 2); }

}  // namespace

Result<Cents> to_cents(const Decimal& x) {
  // Rounds half away from zero: raw 512500000000 (5,125 €) ÷ 10^9 is 512.5, which gives 513.
  BigInt cents = div_nonzero(x.raw(), cent_unit());
  if (boost::multiprecision::abs(cents) > kMaxSafeCents)
    return make_error("amount_out_of_range", "Betrag ausserhalb des darstellbaren Bereichs: " + cents.str(),
                      "cents beyond 2^53 - 1");
  return Cents(static_cast<int64_t>(cents));
}

Decimal from_cents(Cents cents) { return Decimal::from_raw(BigInt(cents.value()) * cent_unit()); }

Result<Decimal> from_cents(double cents) {
  if (!std::isfinite(cents))
    return make_error("cents_not_finite", "Kein gültiger Cent-Betrag: " + js_number_to_string(cents));
  // guard_cents runs only after the finiteness check, so NaN and Infinity get their own error
  // code.
  auto guarded = guard_cents(cents);
  if (!guarded) return guarded.error();
  return from_cents(*guarded);
}

}  // namespace velkor::decimal
