/*
 * Holds the integer core of Decimal: a cached table of powers of ten and the one rounding division
 * that multiply, divide and round_to are built on. Every Decimal result is a raw integer scaled by
 * 10^11. A product is rescaled after the multiplication, and the dividend is pre-scaled before a
 * division.
 */
#include "common/decimal/decimal.h"

#include <algorithm>
#include <array>

namespace velkor::decimal {

const BigInt& pow10(int n) {
  static const std::array<BigInt, 41> table = [] {
    std::array<BigInt, 41> t;
    t[0] = 1;
    for (size_t i = 1; i < t.size(); ++i) t[i] = t[i - 1] * 10;
    return t;
  }();
  // Exponents outside 0..40 are clamped: pow10(-1) returns 1 and pow10(50) returns 10^40.
  return table[static_cast<size_t>(std::clamp(n, 0, 40))];
}

BigInt div_nonzero(const BigInt& a, const BigInt& b) {
  BigInt abs_a = boost::multiprecision::abs(a);
  BigInt abs_b = boost::multiprecision::abs(b);
  // Rounds the magnitudes half up, and the sign is restored after, so halves go away from zero: 7
  // ÷ 2 gives (14 + 2) ÷ 4 = 4.
  BigInt q = (2 * abs_a + abs_b) / (2 * abs_b);
  if ((a.sign() < 0) != (b.sign() < 0)) q = -q;
  return q;
}

Result<BigInt> div(const BigInt& a, const BigInt& b) {
  if (b.is_zero()) return make_error("division_by_zero", "Division durch null", "div(a, 0)");
  return div_nonzero(a, b);
}

Decimal multiply(const Decimal& a, const Decimal& b) {
  // The product carries 10^22, so one division by 10^11 brings it back to scale with a single
  // rounding.
  return Decimal::from_raw(div_nonzero(a.raw() * b.raw(), pow10(Decimal::kScale)));
}

Result<Decimal> divide(const Decimal& a, const Decimal& b) {
  // a is scaled up by 10^11 first, so the quotient keeps eleven decimals.
  auto q = div(a.raw() * pow10(Decimal::kScale), b.raw());
  if (!q) return q.error();
  return Decimal::from_raw(std::move(q).value());
}

Decimal round_to(const Decimal& x, int places) {
  const BigInt& unit = pow10(Decimal::kScale - std::clamp(places, 0, Decimal::kScale));
  // Rounds to a multiple of unit and scales back: 2 places means unit 10^9.
  return Decimal::from_raw(div_nonzero(x.raw(), unit) * unit);
}

}  // namespace velkor::decimal
