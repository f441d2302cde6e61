// Calendar days without time. Date-only values travel as "YYYY-MM-DD" (the local
// calendar day); day arithmetic counts whole days as if both dates stood at 12:00 UTC,
// so daylight-saving changes never shift a result. German numeric ("14.12.2026") and
// long ("14. Dezember 2026") display. Pure value types; thread-safe.
#pragma once

#include <chrono>
#include <compare>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace velkor {

class CivilDate {
 public:
  // Precondition: a valid date (use parse_date or from_ymd for outside input).
  constexpr CivilDate(int year, unsigned month, unsigned day)
      : ymd_(std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)) {}
  explicit constexpr CivilDate(std::chrono::sys_days days) : ymd_(days) {}

  // nullopt when the day does not exist (2026-02-30) or the year is outside 1..9999.
  static std::optional<CivilDate> from_ymd(int year, unsigned month, unsigned day);

  int year() const { return static_cast<int>(ymd_.year()); }
  unsigned month() const { return static_cast<unsigned>(ymd_.month()); }
  unsigned day() const { return static_cast<unsigned>(ymd_.day()); }
  std::chrono::sys_days days() const { return std::chrono::sys_days(ymd_); }
  // 1 = Monday … 7 = Sunday.
  unsigned iso_weekday() const { return std::chrono::weekday(days()).iso_encoding(); }

  auto operator<=>(const CivilDate& o) const { return days() <=> o.days(); }
  bool operator==(const CivilDate& o) const { return days() == o.days(); }

 private:
  std::chrono::year_month_day ymd_;
};

// Strict "YYYY-MM-DD": four-digit year, two-digit month and day, an existing day.
// Error "invalid_date": "Ungültiges Datum: ⟨Text⟩ (erwartet JJJJ-MM-TT)".
Result<CivilDate> parse_date(std::string_view text);

std::string format_iso(CivilDate date);          // "2026-12-14"
std::string format_german(CivilDate date);       // "14.12.2026"
std::string format_german_long(CivilDate date);  // "14. Dezember 2026"
const char* german_month_name(unsigned month);   // 1 → "Januar"; 0 or >12 → ""

CivilDate add_days(CivilDate date, int days);
// Whole days from `from` to `to` (negative when `to` lies before).
int days_between(CivilDate from, CivilDate to);
// Same month arithmetic as a calendar: the day is clamped to the month's end
// (31 January + 1 month = 28/29 February).
CivilDate add_months(CivilDate date, int months);
bool is_leap_year(int year);

// The calendar day of an instant in a named time zone (IANA name such as
// "Europe/Berlin"). Unknown zones fall back to UTC.
CivilDate civil_date_at(std::chrono::system_clock::time_point instant, std::string_view time_zone = "Europe/Berlin");

}  // namespace velkor
