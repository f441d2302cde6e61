/*
 * Parses the accepted timestamp forms into a system_clock instant and prints instants in one fixed
 * UTC form. normalize_timestamp chains the two, so texts for the same instant normalize to the
 * same string.
 */
#include "common/timestamps.h"

#include <cstdio>

namespace velkor {

std::string iso_timestamp(std::chrono::system_clock::time_point at) {
  using namespace std::chrono;
  // Flooring rather than truncating keeps the time of day non-negative before 1970. 09:30:00.123
  // gives ms 34200123, which prints as 09, 30, 00 and 123.
  auto days = floor<std::chrono::days>(at);
  year_month_day ymd(days);
  auto ms = duration_cast<milliseconds>(at - days).count();
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02lld:%02lld:%02lld.%03lldZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<long long>(ms / 3600000), static_cast<long long>(ms / 60000 % 60),
                static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
  return buf;
}

std::optional<std::string> normalize_timestamp(std::string_view text) {
  auto at = parse_timestamp(text);
  if (!at) return std::nullopt;
  return iso_timestamp(*at);
}

std::optional<std::chrono::system_clock::time_point> parse_timestamp(std::string_view t) {
  using namespace std::chrono;
  size_t pos = 0;
  // Reads exactly n digits and advances pos only on success.
  auto digits = [&](size_t n, int& out) {
    if (pos + n > t.size()) return false;
    out = 0;
    for (size_t i = 0; i < n; ++i) {
      char c = t[pos + i];
      if (c < '0' || c > '9') return false;
      out = out * 10 + (c - '0');
    }
    pos += n;
    return true;
  };
  auto expect = [&](char c) {
    if (pos < t.size() && t[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  };
  int y, mo, d, h, mi, s = 0;
  if (!digits(4, y) || !expect('-') || !digits(2, mo) || !expect('-') || !digits(2, d)) return std::nullopt;
  if (!(expect('T') || expect(' ')) || !digits(2, h) || !expect(':') || !digits(2, mi)) return std::nullopt;
  if (expect(':') && !digits(2, s)) return std::nullopt;
  int64_t ms = 0;
  if (expect('.')) {
    // Digit weights run 100, 10, 1 and then 0, so digits after the third are read and dropped:
    // ".123456" gives 123 ms and ".5" gives 500.
    int scale = 100, count = 0;
    while (pos < t.size() && t[pos] >= '0' && t[pos] <= '9') {
      ms += (t[pos] - '0') * scale;
      scale /= 10;
      ++pos;
      ++count;
    }
    if (count == 0) return std::nullopt;
  }
  int offset_minutes = 0;
  if (pos < t.size() && (t[pos] == '+' || t[pos] == '-')) {
    int sign = t[pos] == '-' ? -1 : 1;
    ++pos;
    int oh, om = 0;
    if (!digits(2, oh)) return std::nullopt;
    if (expect(':')) {
      if (!digits(2, om)) return std::nullopt;
    } else if (pos < t.size()) {
      if (!digits(2, om)) return std::nullopt;
    }
    offset_minutes = sign * (oh * 60 + om);
  } else {
    // The Z is optional, so text without a zone is read as UTC.
    expect('Z');
  }
  if (pos != t.size()) return std::nullopt;
  year_month_day ymd{year(y), month(static_cast<unsigned>(mo)), day(static_cast<unsigned>(d))};
  // Fields are range-checked only here. ymd.ok() rejects dates such as February 30, and a seconds
  // value of 60 is let through.
  if (!ymd.ok() || h > 23 || mi > 59 || s > 60) return std::nullopt;
  // The offset is subtracted: 10:30 at +01:00 is 09:30 UTC.
  auto at = sys_days(ymd) + hours(h) + minutes(mi) + seconds(s) + milliseconds(ms) - minutes(offset_minutes);
  return time_point_cast<system_clock::duration>(at);
}

}  // namespace velkor
