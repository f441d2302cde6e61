/*
 * Formats a double as JavaScript does. It takes the shortest round-trip digits from std::to_chars,
 * then places the decimal point by JavaScript's rules. This gives plain digits, a point inside the
 * digits, a leading "0." with zeros, or exponent notation.
 */
#include "common/js_number.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace velkor {

std::string js_number_to_string(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  if (value == 0) return "0";

  std::string out;
  if (value < 0) {
    out.push_back('-');
    value = -value;
  }
  // Shortest round-trip digits in scientific form: d[.ddd]e±X.
  char buf[64];
  // Scientific format without a precision gives the shortest digits that read back to the same
  // double, for example "1.2345e+02" for 123.45.
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
  size_t e_pos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_pos))
    if (c != '.') digits.push_back(c);
  // atoi takes a sign and leading zeros, so "+02" gives 2 and "-07" gives -7.
  int exp10 = std::atoi(std::string(sci.substr(e_pos + 1)).c_str());

  // ECMAScript: value = 0.d1d2…dk × 10^n with n = exp10 + 1.
  const int k = static_cast<int>(digits.size());
  const int n = exp10 + 1;
  // Integer case: for 1e20, the digits are "1", k is 1 and n is 21, so the result is "1" followed
  // by 20 zeros.
  if (k <= n && n <= 21) {
    out += digits;
    out.append(static_cast<size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    out += digits.substr(0, static_cast<size_t>(n));
    out.push_back('.');
    out += digits.substr(static_cast<size_t>(n));
  } else if (-6 < n && n <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-n), '0');
    out += digits;
  } else {
    out.push_back(digits[0]);
    if (k > 1) {
      out.push_back('.');
      out += digits.substr(1);
    }
    out.push_back('e');
    // The exponent is written without leading zeros and always with a sign, as in "1e+21" and
    // "1.5e-7".
    out.push_back(n - 1 >= 0 ? '+' : '-');
    out += std::to_string(std::abs(n - 1));
  }
  return out;
}

}  // namespace velkor
