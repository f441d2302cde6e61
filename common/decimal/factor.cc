/*
 * Reads a double as an exact fraction numerator ÷ 10^scale through the text js_number_to_string
 * gives, and applies such fractions to Decimal raw values. factor_from_double takes one of three
 * paths: plain text with an optional point, exponent form at magnitudes of at least one, and
 * exponent form below one, which is rounded to twelve decimals. Each arithmetic function
 * multiplies first and divides once at the end.
 */
#include "common/decimal/factor.h"

#include <cmath>
#include <string>

#include "common/js_number.h"

namespace velkor::decimal {
namespace {

constexpr int kExponentFormDecimals = 12;

// |value| × 10^12 rounded half up on the exact binary value, the way JavaScript's
// toFixed(12) rounds (it works on the magnitude, so the sign is applied after).
BigInt fixed_twelve(double magnitude) {
  int exponent = 0;
  // frexp gives a mantissa in [0.5, 1). Scaling it by 2^53 makes it a whole number without loss,
  // so magnitude = m × 2^(exponent − 53) exactly.
  const double mantissa = std::frexp(magnitude, &exponent);  // magnitude = mantissa × 2^exponent
  BigInt m = static_cast<int64_t>(std::ldexp(mantissa, 53));
  exponent -= 53;
  BigInt scaled = m * pow10(kExponentFormDecimals);
  if (exponent >= 0) return scaled << exponent;
  BigInt denominator = 1;
  denominator <<= -exponent;
  // Adding the divisor d to twice the dividend before dividing rounds half up: floor(scaled ÷ d +
  // ½). For 1.5e-7 this gives 150000.
  return (2 * scaled + denominator) / (2 * denominator);
}

// Digits and decimal exponent of "d.ddde±X" as written by js_number_to_string.
Factor from_exponent_text(const std::string& text) {
  const size_t e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e))
    if (c >= '0' && c <= '9') digits += c;
  // Each digit after the first lowers the exponent by one. "1.5e+21" gives digits "15" and 21 − 1
  // = 20, so 15 × 10^20. This function is called only for magnitudes of at least one.
  int exponent = std::stoi(text.substr(e + 1)) - static_cast<int>(digits.size() - 1);
  BigInt numerator(digits);
  numerator *= pow(BigInt(10), static_cast<unsigned>(exponent));
  return Factor{text[0] == '-' ? BigInt(-numerator) : numerator, 0};
}

}  // namespace

Result<Factor> factor_from_double(double value) {
  if (!std::isfinite(value))
    return make_error("factor_not_finite", "Keine gültige Zahl: " + js_number_to_string(value));
  const std::string text = js_number_to_string(value);
  if (text.find('e') != std::string::npos) {
    if (std::fabs(value) >= 1) return from_exponent_text(text);
    // The sign is put back after the magnitude is rounded, so 1e-13 gives 0.
    BigInt n = fixed_twelve(std::fabs(value));
    return Factor{value < 0 ? BigInt(-n) : n, kExponentFormDecimals};
  }
  const size_t point = text.find('.');
  std::string digits = text;
  int scale = 0;
  if (point != std::string::npos) {
    scale = static_cast<int>(text.size() - point - 1);
    digits.erase(point, 1);
  }
  const bool negative = digits[0] == '-';
  if (negative) digits.erase(0, 1);
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));  // "0.5" → "05" → "5"
  BigInt numerator(digits);
  return Factor{negative ? BigInt(-numerator) : numerator, scale};
}

Decimal to_decimal(const Factor& f) {
  return Decimal::from_raw(div_nonzero(f.numerator * pow10(Decimal::kScale), pow10(f.scale)));
}

Decimal times(const Decimal& x, const Factor& f) {
  return Decimal::from_raw(div_nonzero(x.raw() * f.numerator, pow10(f.scale)));
}

Decimal percent_of(const Decimal& x, const Factor& percent) {
  return Decimal::from_raw(div_nonzero(x.raw() * percent.numerator, pow10(percent.scale) * 100));
}

Result<Decimal> net_from_gross(const Decimal& gross, const Factor& rate) {
  const BigInt den = pow10(rate.scale);
  // div reports a zero denominator, which happens only when 100 × den + numerator = 0. At 19 %
  // (scale 0), a gross of 119 gives 119 × 100 ÷ 119 = 100.
  auto q = div(gross.raw() * 100 * den, 100 * den + rate.numerator);
  if (!q) return q.error();
  return Decimal::from_raw(std::move(q).value());
}

Decimal gross_from_net(const Decimal& net, const Factor& rate) {
  const BigInt den = pow10(rate.scale);
  return Decimal::from_raw(div_nonzero(net.raw() * (100 * den + rate.numerator), 100 * den));
}

}  // namespace velkor::decimal
