/*
 * Parses and prints rates as integer thousandths of a percent point, and answers base-rate
 * questions over a list of dated entries. BaseRates sorts its entries once on construction. on,
 * missing and missing_between all rely on that ascending order: on stops at the first later entry,
 * and missing_between takes the last entry on or before a date as its anchor. missing_between
 * filters the result of missing.
 */
#include "sales/dunning/engine/rates.h"

#include <algorithm>

namespace velkor::sales::dunning {
namespace {

Error invalid_rate(std::string_view text) {
  return make_error("invalid_rate",
                    "Der Zinssatz „" + std::string(text) + "“ ist keine Zahl mit höchstens drei Nachkommastellen.");
}

// Every 1 January and 1 July from 2023 up to `last`, inclusive.
std::vector<CivilDate> half_years(CivilDate last) {
  std::vector<CivilDate> out;
  for (int year = 2023; year <= last.year(); ++year) {
    for (unsigned month : {1u, 7u}) {
      CivilDate d(year, month, 1);
      if (d <= last) out.push_back(d);
    }
  }
  return out;
}

}  // namespace

Result<Millipercent> parse_rate(std::string_view text) {
  std::string_view t = text;
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  bool negative = false;
  if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  int64_t whole = 0, fraction = 0;
  int digits = 0, decimals = -1;
  for (char c : t) {
    if (c == '.' || c == ',') {
      if (decimals >= 0) return invalid_rate(text);
      decimals = 0;
    } else if (c >= '0' && c <= '9') {
      if (decimals < 0) {
        whole = whole * 10 + (c - '0');
        // Caps the whole part while reading, so the running value stays small; "1000.5" still
        // passes because only values above 1000 fail.
        if (whole > 1000) return invalid_rate(text);
        ++digits;
      } else {
        if (++decimals > 3) {
          if (c != '0') return invalid_rate(text);  // 9.1200 from a numeric column is fine
          --decimals;
          continue;
        }
        fraction = fraction * 10 + (c - '0');
      }
    } else {
      return invalid_rate(text);
    }
  }
  // Needs at least one digit: ".5" passes as 500, while "", "-" and "." fail.
  if (digits == 0 && decimals <= 0) return invalid_rate(text);
  // Scales the fraction to three places: "0,5" has fraction 5 with one decimal, times 100 is 500;
  // "9.1200" keeps three decimals once the last zero is dropped, so 9000 + 120 = 9120.
  for (int i = std::max(decimals, 0); i < 3; ++i) fraction *= 10;
  const Millipercent value = whole * 1000 + fraction;
  return negative ? -value : value;
}

std::string format_rate(Millipercent rate) {
  const bool negative = rate < 0;
  const int64_t a = negative ? -rate : rate;
  std::string out = (negative ? "-" : "") + std::to_string(a / 1000);
  int64_t frac = a % 1000;
  if (frac != 0) {
    std::string f = std::to_string(frac);
    // Pads the thousandths to three digits before trimming zeros: 5 becomes "005" and prints as
    // "0,005", while 120 becomes "12".
    f.insert(0, 3 - f.size(), '0');
    while (!f.empty() && f.back() == '0') f.pop_back();
    out += "," + f;
  }
  return out;
}

BaseRates::BaseRates(std::vector<BaseRate> rates) : rates_(std::move(rates)) {
  std::sort(rates_.begin(), rates_.end(),
            [](const BaseRate& a, const BaseRate& b) { return a.valid_from < b.valid_from; });
}

std::optional<Millipercent> BaseRates::on(CivilDate day) const {
  std::optional<Millipercent> found;
  for (const BaseRate& r : rates_) {
    if (r.valid_from > day) break;
    found = r.rate;
  }
  return found;
}

std::vector<CivilDate> BaseRates::missing(CivilDate today) const {
  if (rates_.empty()) return {};
  std::vector<CivilDate> out;
  for (CivilDate d : half_years(today)) {
    // Half-year dates on or before the first entry are never reported as missing.
    if (d <= rates_.front().valid_from) continue;
    const bool known = std::any_of(rates_.begin(), rates_.end(), [&](const BaseRate& r) { return r.valid_from == d; });
    if (!known) out.push_back(d);
  }
  return out;
}

std::vector<CivilDate> BaseRates::missing_between(CivilDate from, CivilDate to) const {
  // The rate in force on `from` was published on `anchor`: every gap after it up to
  // `to` means some day of the span runs on an old value.
  std::optional<CivilDate> anchor;
  // Because rates_ is ascending, the last match is the latest entry on or before `from`.
  for (const BaseRate& r : rates_)
    if (r.valid_from <= from) anchor = r.valid_from;
  std::vector<CivilDate> out;
  for (CivilDate d : missing(to))
    if (!anchor || d > *anchor) out.push_back(d);
  return out;
}

}  // namespace velkor::sales::dunning
