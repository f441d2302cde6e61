/*
 * Converts decimal text to the fixed-point Decimal and back, and so gives every decimal one
 * canonical spelling. parse_number_text accepts an optional sign, digits with an optional fraction
 * and an optional exponent. It rejects anything else, and any value that needs more than eleven
 * decimal places. number_text prints the shortest form, dropping trailing zeros from the fraction.
 */
#include "sales/documents/engine/number_text.h"

#include <algorithm>
#include <charconv>

namespace velkor::sales::documents::engine {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

Error invalid(std::string_view text, std::string_view field) {
  return make_error("number_invalid", std::string(field) + " ist keine gültige Zahl: „" + std::string(text) + "“",
                    "number text: " + std::string(text));
}

}  // namespace

Result<Decimal> parse_number_text(std::string_view text, std::string_view field) {
  size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
  std::string digits;
  int places = 0;
  while (pos < text.size() && is_digit(text[pos])) digits += text[pos++];
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    while (pos < text.size() && is_digit(text[pos])) {
      digits += text[pos++];
      ++places;
    }
  }
  // Needs at least one digit before or after the point, so "1." and ".5" pass while "", "-" and
  // "." fail.
  if (digits.empty()) return invalid(text, field);
  int exponent = 0;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    const char* first = text.data() + pos;
    // std::from_chars takes no leading plus, so one plus is skipped here and a second one is
    // rejected below.
    if (pos < text.size() && text[pos] == '+') ++first;
    auto [end, ec] = std::from_chars(first, text.data() + text.size(), exponent);
    if (ec != std::errc() || end == first || (first < end && *first == '+')) return invalid(text, field);
    if (exponent < -40 || exponent > 40) return invalid(text, field);
    pos = static_cast<size_t>(end - text.data());
  }
  if (pos != text.size()) return invalid(text, field);

  // value = digits × 10^(exponent − places); held as raw × 10^-11.
  int shift = Decimal::kScale + exponent - places;
  // Trailing zeros beyond the eleventh decimal carry no value and are fine.
  while (shift < 0 && digits.size() > 1 && digits.back() == '0') {
    digits.pop_back();
    ++shift;
  }
  // A remaining non-zero digit would need a twelfth decimal place and is rejected; an all-zero
  // value is kept as 0.
  if (shift < 0) {
    if (digits.find_first_not_of('0') != std::string::npos) return invalid(text, field);
    shift = 0;
  }
  if (shift > 80) return invalid(text, field);
  // A leading 0 would make the big integer read the digits as octal.
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
  // E.g. "2.50" has digits 250 and two places, so shift is 9 and raw becomes 250 × 10^9, which
  // number_text prints as "2.5".
  decimal::BigInt raw(digits);
  raw *= decimal::pow10(shift / 2) * decimal::pow10(shift - shift / 2);
  return Decimal::from_raw(negative ? decimal::BigInt(-raw) : raw);
}

std::string number_text(const Decimal& value) {
  std::string digits = decimal::BigInt(boost::multiprecision::abs(value.raw())).str();
  const size_t scale = Decimal::kScale;
  // Pads to at least twelve digits so the whole part is never empty: 0.5 is raw 50000000000,
  // padded to 050000000000, giving whole "0" and fraction "5".
  if (digits.size() <= scale) digits.insert(0, scale + 1 - digits.size(), '0');
  std::string whole = digits.substr(0, digits.size() - scale);
  std::string fraction = digits.substr(digits.size() - scale);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  // Zero has sign 0, so "-0" is printed as "0".
  std::string out = value.sign() < 0 ? "-" : "";
  out += whole;
  if (!fraction.empty()) out += "." + fraction;
  return out;
}

}  // namespace velkor::sales::documents::engine
