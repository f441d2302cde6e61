/*
 * Implements the cent helpers through shared private pieces: both guard overloads end in the same
 * two error builders, both display formats go through euros_text, parse_cents only turns the
 * nullable parser's failure into zero, and fair_split converts each weight to an exact Boost
 * rational before dividing. Amounts stay int64 throughout, and doubles appear only as guard input
 * and as split weights.
 */
#include "common/money.h"

#include <algorithm>
#include <boost/multiprecision/cpp_int.hpp>
#include <cmath>
#include <numeric>

#include "common/js_number.h"

namespace velkor {
namespace {

namespace mp = boost::multiprecision;

Error not_integer(const std::string& shown) {
  return make_error("cents_not_integer", "Cent-Beträge müssen ganzzahlig sein, erhalten: " + shown);
}

Error out_of_range(const std::string& shown) {
  return make_error("cents_out_of_range", "Cent-Betrag außerhalb des sicheren Integer-Bereichs: " + shown);
}

// Writes |cents| as euros with a decimal comma, grouping the euros when asked.
std::string euros_text(int64_t cents, bool group) {
  // Sign and magnitude are handled separately, so the cent digits always come from a non-negative
  // remainder: -50 gives magnitude 50, euros "0" and "-0,50".
  const bool negative = cents < 0;
  // kMaxSafeCents keeps the magnitude far from INT64_MIN; still compute unsigned.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  const std::string plain = std::to_string(magnitude / 100);
  std::string euros;
  for (size_t i = 0; i < plain.size(); ++i) {
    // A point goes before each digit whose distance from the end is a multiple of three: "1234567"
    // has size 7, so points precede indices 1 and 4, giving "1.234.567".
    if (group && i > 0 && (plain.size() - i) % 3 == 0) euros += '.';
    euros += plain[i];
  }
  unsigned rest = static_cast<unsigned>(magnitude % 100);
  std::string out = negative ? "-" : "";
  out += euros;
  out += ',';
  // The two cent digits are written one by one, so 5 cents shows as "05".
  out += static_cast<char>('0' + rest / 10);
  out += static_cast<char>('0' + rest % 10);
  return out;
}

// Length of a white-space character at the start of s (ASCII and the Unicode
// spaces that pasted amounts carry), or 0.
size_t space_length(std::string_view s) {
  // Precondition: s is not empty; the only caller passes a suffix that starts at an index inside
  // the text.
  unsigned char c = static_cast<unsigned char>(s[0]);
  if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') return 1;
  if (s.starts_with("\xC2\xA0")) return 2;  // no-break space
  for (std::string_view u : {"\xE2\x80\xAF", "\xE2\x80\x89", "\xE2\x80\x88", "\xE2\x80\x87", "\xE2\x80\x82",
                             "\xE2\x80\x83", "\xE3\x80\x80", "\xEF\xBB\xBF"})
    if (s.starts_with(u)) return u.size();
  return 0;
}

// A double as an exact fraction (every finite double is m × 2^e).
mp::cpp_rational exact(double value) {
  int exponent = 0;
  // Only called with finite positive weights. frexp puts the mantissa in [0.5, 1), so scaling it
  // by 2^53 yields an integer that int64 holds exactly: 0.75 gives numerator 3 × 2^51, and after
  // the shift by 53 it gives the fraction 3/4.
  double mantissa = std::frexp(value, &exponent);  // value = mantissa × 2^exponent
  mp::cpp_int numerator = static_cast<int64_t>(std::ldexp(mantissa, 53));
  exponent -= 53;
  mp::cpp_int one = 1;
  if (exponent >= 0) return mp::cpp_rational(numerator << exponent);
  return mp::cpp_rational(numerator, one << -exponent);
}

}  // namespace

Result<Cents> guard_cents(double value) {
  // The integer test runs first, so NaN and infinities report cents_not_integer. The limit
  // converts to double exactly, because 2^53 − 1 is representable.
  if (!std::isfinite(value) || std::trunc(value) != value) return not_integer(js_number_to_string(value));
  if (std::fabs(value) > static_cast<double>(kMaxSafeCents)) return out_of_range(js_number_to_string(value));
  return Cents(static_cast<int64_t>(value));
}

Result<Cents> guard_cents(int64_t value) {
  // The range is symmetric, so −kMaxSafeCents is accepted and −kMaxSafeCents − 1 is not.
  if (value > kMaxSafeCents || value < -kMaxSafeCents) return out_of_range(std::to_string(value));
  return Cents(value);
}

Result<Cents> add_cents(Cents a, Cents b) {
  // Both operands are within ±2^53, so the int64 sum cannot overflow.
  return guard_cents(a.value() + b.value());
}

std::string format_eur(std::optional<Cents> amount) { return euros_text(amount ? amount->value() : 0, true) + " €"; }

std::string format_edit(Cents amount) { return euros_text(amount.value(), false); }

std::optional<Cents> parse_cents_nullable(std::string_view text) {
  std::string s;
  bool comma_seen = false;
  // First pass: drops white space and every point, and turns only the first comma into '.'. A
  // second comma stays in s and later fails the end-of-text check; "1.234,56" becomes "1234.56".
  for (size_t i = 0; i < text.size();) {
    if (size_t n = space_length(text.substr(i))) {
      i += n;
      continue;
    }
    char c = text[i++];
    if (c == '.') continue;
    if (c == ',' && !comma_seen) {
      comma_seen = true;
      s.push_back('.');
      continue;
    }
    s.push_back(c);
  }
  // The second pass accepts only an optional '-', at least one euro digit and, optionally, '.'
  // with one or two digits. Empty input, a lone "-" and ",5" all end as nullopt.
  size_t pos = 0;
  bool negative = false;
  if (pos < s.size() && s[pos] == '-') {
    negative = true;
    ++pos;
  }
  size_t digits_start = pos;
  while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
  std::string_view euros(s.data() + digits_start, pos - digits_start);
  std::string_view decimals;
  if (pos < s.size() && s[pos] == '.') {
    size_t dec_start = ++pos;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
    decimals = std::string_view(s.data() + dec_start, pos - dec_start);
    if (decimals.empty() || decimals.size() > 2) return std::nullopt;
  }
  if (euros.empty() || pos != s.size()) return std::nullopt;

  // Leading zeros are harmless; too many significant digits exceed the safe range.
  euros.remove_prefix(std::min(euros.find_first_not_of('0'), euros.size()));
  // With leading zeros gone, 14 digits are at most 99 999 999 999 999 euros, and their cent value
  // still fits int64. The exact limit is checked after the cents are added.
  if (euros.size() > 14) return std::nullopt;
  int64_t value = euros.empty() ? 0 : std::stoll(std::string(euros));
  int64_t cents = 0;
  // One decimal counts as tenths: "-0,5" gives cents 50 and the result -50.
  if (!decimals.empty()) cents = (decimals[0] - '0') * 10 + (decimals.size() > 1 ? decimals[1] - '0' : 0);
  value = value * 100 + cents;
  if (value > kMaxSafeCents) return std::nullopt;
  return Cents(negative ? -value : value);
}

Cents parse_cents(std::string_view text) { return parse_cents_nullable(text).value_or(Cents(0)); }

std::vector<int64_t> fair_split(int64_t total_cents, const std::vector<double>& weights, int64_t min_per_item) {
  const size_t count = weights.size();
  std::vector<int64_t> shares(count, 0);
  const int64_t total = std::max<int64_t>(total_cents, 0);
  const int64_t minimum = std::max<int64_t>(min_per_item, 0);
  if (count == 0 || total == 0) return shares;
  const int64_t n = static_cast<int64_t>(count);

  // Below the minimum for everyone: equal floor shares, leftovers to the first items.
  if (minimum > total / n) {  // same as minimum × count > total, without overflow
    // Weights are ignored here: a total of 5 over three items with minimum 2 gives base 1, two
    // leftover cents and {2, 2, 1}.
    int64_t base = total / n;
    int64_t left = total - base * n;
    for (size_t i = 0; i < count; ++i) shares[i] = base + (static_cast<int64_t>(i) < left ? 1 : 0);
    return shares;
  }

  std::vector<mp::cpp_rational> w(count);
  mp::cpp_rational sum = 0;
  for (size_t i = 0; i < count; ++i) {
    double x = weights[i];
    w[i] = (std::isfinite(x) && x > 0) ? exact(x) : mp::cpp_rational(0);
    sum += w[i];
  }
  // This is never negative, because the branch above returned whenever the minimum exceeded total
  // / n.
  const int64_t rest = total - minimum * n;
  std::vector<mp::cpp_rational> remainder(count);
  int64_t given = 0;
  for (size_t i = 0; i < count; ++i) {
    // Each exact share is floored and its fraction kept. A total of 100 over three equal weights
    // gives 100/3 each, floors of 33, remainders of 1/3 and 99 cents given out.
    mp::cpp_rational share = sum == 0 ? mp::cpp_rational(rest, n) : w[i] / sum * rest;
    mp::cpp_int whole = mp::numerator(share) / mp::denominator(share);  // share ≥ 0: floor
    shares[i] = minimum + static_cast<int64_t>(whole);
    remainder[i] = share - mp::cpp_rational(whole);
    given += shares[i];
  }
  std::vector<size_t> order(count);
  std::iota(order.begin(), order.end(), 0);
  // Stable sorting by descending remainder keeps ties in item order, so in the example above item
  // 0 gets the leftover cent: {34, 33, 33}.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return remainder[a] > remainder[b]; });
  // The leftover equals the sum of the remainders, each below 1, so it is less than count and k
  // never runs past the end of order.
  for (int64_t left = total - given, k = 0; left > 0; --left, ++k) ++shares[order[static_cast<size_t>(k)]];
  return shares;
}

}  // namespace velkor
