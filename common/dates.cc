/*
 * Converts between calendar days and text, and does day and month arithmetic on CivilDate, which
 * wraps a std::chrono year_month_day. parse_date checks the fixed YYYY-MM-DD shape and reads the
 * three digit runs. It then lets from_ymd reject days that do not exist, so format_iso gives every
 * parsed date back as the same text. Day arithmetic works on sys_days serial counts, so there is
 * no time of day that could shift a result. civil_date_at asks ICU for the calendar fields of an
 * instant in a zone, and falls back to the UTC day when ICU reports a failure.
 */
#include "common/dates.h"

#include <unicode/calendar.h>
#include <unicode/timezone.h>

#include <array>
#include <cstdio>
#include <memory>

namespace velkor {
namespace {

Error invalid(std::string_view text) {
  return make_error("invalid_date", "Ungültiges Datum: " + std::string(text) + " (erwartet JJJJ-MM-TT)");
}

bool digits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  // Empty input is rejected instead of being read as 0.
  return !s.empty();
}

int number(std::string_view s) {
  int v = 0;
  // Only called after digits() has accepted at most four digits, so the value cannot overflow:
  // "2026" runs 2, 20, 202, 2026.
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

}  // namespace

std::optional<CivilDate> CivilDate::from_ymd(int year, unsigned month, unsigned day) {
  // chrono::year covers far more than 1..9999, so the range is checked here; it keeps years at the
  // four digits that parse_date reads and format_iso writes.
  if (year < 1 || year > 9999) return std::nullopt;
  std::chrono::year_month_day ymd{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)};
  // ok() rejects month 0 or 13 and days past the month's end: 2026-02-30 and 2025-02-29 fail,
  // while 2024-02-29 passes.
  if (!ymd.ok()) return std::nullopt;
  return CivilDate(year, month, day);
}

Result<CivilDate> parse_date(std::string_view text) {
  // Length and separator positions are checked before substr, so the fixed offsets 0, 5 and 8 are
  // always in range. Signs, spaces and one-digit parts fail here or in digits().
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return invalid(text);
  std::string_view y = text.substr(0, 4), m = text.substr(5, 2), d = text.substr(8, 2);
  if (!digits(y) || !digits(m) || !digits(d)) return invalid(text);
  auto date = CivilDate::from_ymd(number(y), static_cast<unsigned>(number(m)), static_cast<unsigned>(number(d)));
  if (!date) return invalid(text);
  return *date;
}

std::string format_iso(CivilDate date) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", date.year(), date.month(), date.day());
  return buf;
}

std::string format_german(CivilDate date) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02u.%02u.%04d", date.day(), date.month(), date.year());
  return buf;
}

const char* german_month_name(unsigned month) {
  static constexpr std::array<const char*, 12> kNames = {"Januar",    "Februar", "März",     "April",
                                                         "Mai",       "Juni",    "Juli",     "August",
                                                         "September", "Oktober", "November", "Dezember"};
  // A month outside 1..12 yields "" instead of indexing past the table.
  return month >= 1 && month <= 12 ? kNames[month - 1] : "";
}

std::string format_german_long(CivilDate date) {
  // Unlike format_german, the day has no leading zero: day 5 gives "5. Dezember 2026".
  return std::to_string(date.day()) + ". " + german_month_name(date.month()) + " " + std::to_string(date.year());
}

// Adds to the serial day count and converts back, so month and year boundaries roll over:
// 2026-12-31 + 1 gives 2027-01-01.
CivilDate add_days(CivilDate date, int days) { return CivilDate(date.days() + std::chrono::days(days)); }

// A plain difference of serial day counts, so it has no clock time to disturb it: 2026-03-28 to
// 2026-03-30 gives 2, and the reverse gives -2.
int days_between(CivilDate from, CivilDate to) { return static_cast<int>((to.days() - from.days()).count()); }

CivilDate add_months(CivilDate date, int months) {
  using namespace std::chrono;
  // year_month plus months carries into the year: November 2026 + 3 gives February 2027. Negative
  // counts go back the same way.
  year_month ym = year_month(year(date.year()), month(date.month())) + std::chrono::months(months);
  // Last day of the target month, used for the clamp: it is 28 for February 2026, so 31 January +
  // 1 month gives 28 February.
  unsigned last = static_cast<unsigned>(year_month_day_last(ym.year(), month_day_last(ym.month())).day());
  return CivilDate(static_cast<int>(ym.year()), static_cast<unsigned>(ym.month()), std::min(date.day(), last));
}

bool is_leap_year(int year) { return std::chrono::year(year).is_leap(); }

CivilDate civil_date_at(std::chrono::system_clock::time_point instant, std::string_view time_zone) {
  // ICU carries the zone rules; the standard library of this compiler has no tzdb.
  UErrorCode status = U_ZERO_ERROR;
  // For an ID it does not recognize, ICU returns its unknown zone, which behaves like UTC, instead
  // of reporting an error. The UTC fallback for unknown zones rests on this.
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(
      icu::UnicodeString::fromUTF8(icu::StringPiece(time_zone.data(), static_cast<int32_t>(time_zone.size())))));
  // createInstance adopts the zone, hence release(); the unique_ptr must not delete the zone as
  // well.
  std::unique_ptr<icu::Calendar> cal(icu::Calendar::createInstance(zone.release(), status));
  // UDate counts milliseconds since the Unix epoch, the same epoch system_clock uses.
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(instant.time_since_epoch()).count();
  if (U_SUCCESS(status)) cal->setTime(static_cast<UDate>(ms), status);
  // On any ICU failure the day is taken in UTC, by flooring the instant to whole days.
  if (U_FAILURE(status)) return CivilDate(std::chrono::floor<std::chrono::days>(instant));
  int y = cal->get(UCAL_YEAR, status);
  // Era 0 is BC, and there UCAL_YEAR counts backwards from 1, so 1 BC becomes year 0 and 2 BC
  // becomes -1.
  if (cal->get(UCAL_ERA, status) == 0) y = 1 - y;
  // UCAL_MONTH is zero-based (January = 0), hence the + 1.
  unsigned m = static_cast<unsigned>(cal->get(UCAL_MONTH, status) + 1);
  unsigned d = static_cast<unsigned>(cal->get(UCAL_DATE, status));
  return CivilDate(y, m, d);
}

}  // namespace velkor
