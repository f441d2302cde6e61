/*
 * Reads and writes Decimals as German number text. parse_decimal strips white space and euro signs
 * and turns the German comma form into a dot form. It then accepts an optional minus, digits and
 * an optional fraction, and builds the raw 10^11-scaled integer from the digit string. The
 * formatters round to the requested places with div_nonzero and hand the scaled integer to
 * grouped, which adds the thousands dots and the decimal comma.
 */
#include "common/decimal/decimal_text.h"

#include <algorithm>

#include "common/decimal/white_space.h"

namespace velkor::decimal {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Digits of |n| grouped with "." every three from the right, then "," and the last
// `places` digits; `n` already counts in units of 10^-places.
std::string grouped(const BigInt& n, int places) {
  std::string digits = BigInt(boost::multiprecision::abs(n)).str();
  const size_t decimals = static_cast<size_t>(places);
  // Padded on the left so at least one whole digit remains: 5 at 2 places becomes "005" and shows
  // as "0,05".
  if (digits.size() < decimals + 1) digits.insert(0, decimals + 1 - digits.size(), '0');
  const std::string whole = digits.substr(0, digits.size() - decimals);
  // A value that rounded to zero has sign 0, so it shows no minus.
  std::string out = n.sign() < 0 ? "-" : "";
  for (size_t i = 0; i < whole.size(); ++i) {
    // A dot goes before each digit that leaves a multiple of three digits after it: "1234567"
    // gives "1.234.567".
    if (i > 0 && (whole.size() - i) % 3 == 0) out += '.';
    out += whole[i];
  }
  if (decimals > 0) {
    out += ',';
    out += digits.substr(digits.size() - decimals);
  }
  return out;
}

}  // namespace

std::optional<Decimal> parse_decimal(std::string_view text) {
  std::string s;
  s.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (size_t n = white_space_length(text.substr(i))) {
      i += n;
    } else if (text.substr(i).starts_with("€")) {
      i += std::string_view("€").size();
    } else {
      s += text[i++];
    }
  }
  // With a comma present, dots are thousands separators and are dropped, and the first comma
  // becomes the point: "1.250,00" gives "1250.00". A second comma stays and fails below. Without a
  // comma a dot is the decimal point, so "1.5" reads 1,5.
  if (s.find(',') != std::string::npos) {
    std::erase(s, '.');
    s[s.find(',')] = '.';
  }

  size_t pos = 0;
  const bool negative = !s.empty() && s[0] == '-';
  if (negative) ++pos;
  const size_t whole_start = pos;
  while (pos < s.size() && is_digit(s[pos])) ++pos;
  std::string_view whole(s.data() + whole_start, pos - whole_start);
  std::string_view fraction;
  if (pos < s.size() && s[pos] == '.') {
    const size_t fraction_start = ++pos;
    while (pos < s.size() && is_digit(s[pos])) ++pos;
    fraction = std::string_view(s.data() + fraction_start, pos - fraction_start);
  }
  // Rejects trailing text and a lone "-" or "."; ".5" and "5." pass, since one side of the point
  // is enough.
  if (pos != s.size() || whole.size() + fraction.size() == 0) return std::nullopt;

  // Decimals past the eleventh are cut off; the rest is padded to eleven places.
  std::string digits(whole);
  digits += fraction.substr(0, Decimal::kScale);
  // For example, "3,5" gives "3" + "5" + ten zeros = 350000000000.
  digits.append(static_cast<size_t>(Decimal::kScale) - std::min<size_t>(fraction.size(), Decimal::kScale), '0');
  // Leading zeros are stripped because Boost reads a digit string that starts with 0 as octal; an
  // all-zero string ends up empty and maps to 0.
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
  BigInt raw = digits.empty() ? BigInt(0) : BigInt(digits);
  return Decimal::from_raw(negative ? BigInt(-raw) : raw);
}

std::string format_decimal(const Decimal& x, int places) {
  places = std::clamp(places, 0, Decimal::kScale);
  // Rounds to the requested places first and then groups: with 2 places the raw value is divided
  // by 10^9.
  return grouped(div_nonzero(x.raw(), pow10(Decimal::kScale - places)), places);
}

std::string format_money(const Decimal& x, int places) { return format_decimal(x, places) + " €"; }

std::string format_decimal_short(const Decimal& x) {
  int places = Decimal::kScale;
  BigInt n = x.raw();
  // Drops trailing zero decimals: raw 108500000000 (1,085) loses eight zeros and shows 3 places,
  // and zero shows as "0".
  while (places > 0 && n % 10 == 0) {
    n /= 10;
    --places;
  }
  return grouped(n, places);
}

}  // namespace velkor::decimal
