// The exact fixed-point number for prices, shares, rates and formulas: a signed
// integer of arbitrary size holding the value × 10^11, so one euro (or the number 1)
// is 10^11 and one cent 10^9. Every division rounds half away from zero.
// Plain value type; safe from any thread as long as each object has one owner.
#pragma once

#include <boost/multiprecision/cpp_int.hpp>
#include <compare>
#include <cstdint>

#include "common/result.h"

namespace velkor::decimal {

// Expression templates off: plain values are simpler to reason about, and GCC 12
// reports false "maybe uninitialized" warnings inside the templated expressions.
using BigInt = boost::multiprecision::number<boost::multiprecision::cpp_int_backend<>, boost::multiprecision::et_off>;

// 10^n for 0 <= n <= 40 without recomputing it.
const BigInt& pow10(int n);

// The rounding division used everywhere: q = (2·|a| + |b|) ÷ (2·|b|), negated when
// exactly one of a, b is negative. Error "division_by_zero" ("Division durch null")
// when b = 0; nothing else fails.
Result<BigInt> div(const BigInt& a, const BigInt& b);
// Same, for callers that have ruled out b = 0. Precondition: b != 0.
BigInt div_nonzero(const BigInt& a, const BigInt& b);

class Decimal {
 public:
  static constexpr int kScale = 11;

  Decimal() = default;  // 0
  static Decimal from_raw(BigInt raw) { return Decimal(std::move(raw)); }
  static Decimal from_integer(int64_t n) { return Decimal(BigInt(n) * pow10(kScale)); }
  // The comparison results of formulas: 1 or 0.
  static Decimal from_bool(bool b) { return from_integer(b ? 1 : 0); }

  const BigInt& raw() const { return raw_; }
  int sign() const { return raw_.sign(); }
  bool is_zero() const { return raw_.is_zero(); }

  friend Decimal operator+(const Decimal& a, const Decimal& b) { return Decimal(a.raw_ + b.raw_); }
  friend Decimal operator-(const Decimal& a, const Decimal& b) { return Decimal(a.raw_ - b.raw_); }
  friend Decimal operator-(const Decimal& a) { return Decimal(-a.raw_); }
  friend bool operator==(const Decimal& a, const Decimal& b) { return a.raw_ == b.raw_; }
  friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
    int c = a.raw_.compare(b.raw_);
    return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
  }

 private:
  explicit Decimal(BigInt raw) : raw_(std::move(raw)) {}
  BigInt raw_;
};

// a × b = div(a · b, 10^11). Never fails.
Decimal multiply(const Decimal& a, const Decimal& b);
// a ÷ b = div(a · 10^11, b). Error "division_by_zero" ("Division durch null") when b = 0.
Result<Decimal> divide(const Decimal& a, const Decimal& b);
// x rounded half away from zero to `places` decimals (clamped to 0–11).
Decimal round_to(const Decimal& x, int places);

}  // namespace velkor::decimal
