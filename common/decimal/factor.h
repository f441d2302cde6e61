// Ordinary numbers (a quantity, a percentage, a VAT rate) as exact decimal factors:
// the double is read through its shortest decimal text, so 0.1 is exactly 1/10 and
// 19 % is exactly 19/100, never the binary neighbour. Pure functions; thread-safe.
#pragma once

#include "common/decimal/decimal.h"
#include "common/result.h"

namespace velkor::decimal {

// numerator ÷ 10^scale, exactly.
struct Factor {
  BigInt numerator;
  int scale = 0;
};

// The fraction from the number's shortest round-trip text ("0.1" → 1/10,
// "1000" → 1000/1). Where that text would be in exponent form, small numbers are
// written with twelve decimals (1.5e-7 → 150000/10^12, 1e-13 → 0) and large ones
// (≥ 1e21) are written out in full (1.5e21 → 1500000000000000000000/1).
// Error "factor_not_finite" ("Keine gültige Zahl: NaN") for NaN and ±Infinity.
Result<Factor> factor_from_double(double value);

// The factor as a decimal, rounded half away from zero to eleven decimals.
Decimal to_decimal(const Factor& f);

// x × f = div(x × num, den).
Decimal times(const Decimal& x, const Factor& f);
// p % of x = div(x × num, den × 100).
Decimal percent_of(const Decimal& x, const Factor& percent);
// Net from gross at r %: div(gross × 100 × den, 100 × den + num). Error
// "division_by_zero" ("Division durch null") only for r = -100.
Result<Decimal> net_from_gross(const Decimal& gross, const Factor& rate);
// Gross from net at r %: div(net × (100 × den + num), 100 × den). Never fails.
Decimal gross_from_net(const Decimal& net, const Factor& rate);

}  // namespace velkor::decimal
