/*
 * Turns e-invoice element text into values and back. Amounts become cents or exact decimals
 * through the shared splitter split_amount. Dates become checked ISO text, and rates and
 * quantities become doubles. cents_text and rate_text format values for printing. Every function
 * is pure and depends on nothing but its argument.
 */
#include "books/receipts/einvoice_values.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/dates.h"

namespace velkor::books::receipts {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Splits "-12,345" into sign, whole and decimals; false when the text is no amount.
bool split_amount(std::string_view text, bool& negative, std::string& whole, std::string& decimals) {
  std::string s;
  for (char c : text)
    if (!is_space(c)) s.push_back(c);
  // Whitespace is dropped before anything else, so "1 234,50" becomes "1234,50". Only a leading
  // minus is a sign; a plus fails the digit check.
  negative = !s.empty() && s[0] == '-';
  std::string_view rest(s);
  if (negative) rest.remove_prefix(1);
  // The first point or comma is the separator. In "1.234,56" the decimals become "234,56", which
  // are not all digits, so thousands separators are refused.
  const size_t sep = rest.find_first_of(".,");
  whole = std::string(rest.substr(0, sep));
  decimals = sep == std::string_view::npos ? std::string() : std::string(rest.substr(sep + 1));
  if (!all_digits(whole)) return false;
  if (!decimals.empty() && !all_digits(decimals)) return false;
  return whole.size() <= 15;  // beyond a trillion euros nothing is an amount any more
}

}  // namespace

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string trimmed(std::string_view text) {
  size_t a = 0, b = text.size();
  while (a < b && is_space(text[a])) ++a;
  while (b > a && is_space(text[b - 1])) --b;
  return std::string(text.substr(a, b - a));
}

std::optional<int64_t> amount_cents(std::string_view text) {
  bool negative = false;
  std::string whole, decimals;
  if (!split_amount(text, negative, whole, decimals)) return std::nullopt;
  // Two decimals are kept and short ones padded, so "12.3" gives "30" and 1230 cents. A third
  // decimal of 5 or more raises the magnitude before the sign is applied, so "-0,005" gives -1.
  // The 15-digit limit keeps whole × 100 within int64.
  std::string two = decimals.substr(0, 2);
  two.append(2 - two.size(), '0');
  int64_t cents = std::stoll(whole) * 100 + std::stoll(two);
  if (decimals.size() > 2 && decimals[2] >= '5') cents += 1;
  return negative ? -cents : cents;
}

std::string exact_decimal(std::string_view text) {
  bool negative = false;
  std::string whole, decimals;
  if (!split_amount(text, negative, whole, decimals)) return {};
  while (!decimals.empty() && decimals.back() == '0') decimals.pop_back();
  size_t lead = 0;
  while (lead + 1 < whole.size() && whole[lead] == '0') ++lead;
  std::string out = (negative ? "-" : "") + whole.substr(lead);
  if (!decimals.empty()) out += "." + decimals;
  return out == "-0" ? "0" : out;
}

std::optional<std::string> date_value(std::string_view raw) {
  const std::string text = trimmed(raw);
  std::string iso;
  // Eight digits are read as YYYYMMDD. Otherwise the text must start with YYYY-MM-DD, and anything
  // after ten characters, such as a time, is dropped.
  if (text.size() == 8 && all_digits(text)) {
    iso = text.substr(0, 4) + "-" + text.substr(4, 2) + "-" + text.substr(6, 2);
  } else if (text.size() >= 10 && all_digits(text.substr(0, 4)) && text[4] == '-' && all_digits(text.substr(5, 2)) &&
             text[7] == '-' && all_digits(text.substr(8, 2))) {
    iso = text.substr(0, 10);
  } else {
    return std::nullopt;
  }
  // The text must come back unchanged through parse_date and format_iso, which is how days such as
  // 2026-02-30 are refused.
  auto parsed = parse_date(iso);
  if (!parsed || format_iso(*parsed) != iso) return std::nullopt;
  return iso;
}

std::optional<double> number_value(std::string_view raw) {
  std::string text = trimmed(raw);
  // Only digits, points and signs may remain after commas become points. Exponents, inner spaces
  // and "7 %" are therefore refused, and strtod must consume the whole text.
  for (char& c : text)
    if (c == ',') c = '.';
  if (text.empty()) return std::nullopt;
  for (char c : text)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+')) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::string cents_text(int64_t cents) {
  // The magnitude is computed as -(cents+1)+1 so that negating the most negative int64 cannot
  // overflow.
  const uint64_t abs = cents < 0 ? static_cast<uint64_t>(-(cents + 1)) + 1 : static_cast<uint64_t>(cents);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%s%llu.%02llu", cents < 0 ? "-" : "", static_cast<unsigned long long>(abs / 100),
                static_cast<unsigned long long>(abs % 100));
  return buf;
}

std::string rate_text(double rate) {
  char buf[32];
  // "%.4f", then trailing zeros and a bare point are removed: 5.5 becomes "5.5000" and then "5.5",
  // and 16.0 becomes "16".
  std::snprintf(buf, sizeof buf, "%.4f", rate);
  std::string s(buf);
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

}  // namespace velkor::books::receipts
