/*
 * Tests the date helpers against a JSON case file and a few inline checks. The cases cover strict
 * parsing and its German error text, the German numeric and long formats, day arithmetic, month
 * clamping, and how civil_date_at depends on the zone. Each loop sets SCOPED_TRACE to the case's
 * JSON, so a failure names its case.
 */
#include "common/dates.h"

#include <gtest/gtest.h>

#include "common/case_file.h"

namespace velkor {
namespace {

const nlohmann::json& cases() {
  // A function-local static, so the case file is read once, on first use, and shared by every
  // test.
  static const nlohmann::json c = testing::load_cases("common/cases/dates.json");
  return c;
}

// Dates in the case file must be valid ISO days; this helper does nothing about a failed parse.
CivilDate date(const nlohmann::json& j) { return parse_date(j.get<std::string>()).value(); }

TEST(Dates, ParsesOnlyStrictExistingDays) {
  for (const auto& c : cases()["parse"]) {
    SCOPED_TRACE(c.dump());
    auto r = parse_date(c["text"].get<std::string>());
    EXPECT_EQ(r.ok(), c["valid"].get<bool>());
    if (r.ok()) {
      // A valid input must format back to exactly its own text.
      EXPECT_EQ(format_iso(*r), c["text"].get<std::string>());
    } else {
      EXPECT_EQ(r.error().code, "invalid_date");
    }
  }
  // The full message is checked once, for a day that has the right shape but does not exist.
  EXPECT_EQ(parse_date("2026-02-30").error().message, "Ungültiges Datum: 2026-02-30 (erwartet JJJJ-MM-TT)");
}

TEST(Dates, FormatsGermanNumericAndLong) {
  for (const auto& c : cases()["format"]) {
    SCOPED_TRACE(c.dump());
    EXPECT_EQ(format_german(date(c["date"])), c["german"].get<std::string>());
    EXPECT_EQ(format_german_long(date(c["date"])), c["long"].get<std::string>());
  }
}

TEST(Dates, CountsWholeDaysAcrossClockChanges) {
  for (const auto& c : cases()["days_between"]) {
    SCOPED_TRACE(c.dump());
    EXPECT_EQ(days_between(date(c["from"]), date(c["to"])), c["days"].get<int>());
  }
  for (const auto& c : cases()["add_days"]) {
    SCOPED_TRACE(c.dump());
    EXPECT_EQ(format_iso(add_days(date(c["date"]), c["days"].get<int>())), c["result"].get<std::string>());
  }
}

TEST(Dates, AddsMonthsClampingToTheMonthEnd) {
  EXPECT_EQ(format_iso(add_months(CivilDate(2026, 1, 31), 1)), "2026-02-28");
  EXPECT_EQ(format_iso(add_months(CivilDate(2024, 1, 31), 1)), "2024-02-29");
  EXPECT_EQ(format_iso(add_months(CivilDate(2026, 11, 15), 3)), "2027-02-15");
  // Going back a month clamps too: 31 March − 1 month gives 28 February 2026.
  EXPECT_EQ(format_iso(add_months(CivilDate(2026, 3, 31), -1)), "2026-02-28");
}

TEST(Dates, CalendarDayOfAnInstantFollowsTheZone) {
  using namespace std::chrono;
  // 2026-12-14 23:30 UTC is already the 15th in Berlin (UTC+1), still the 14th in UTC.
  auto instant = sys_days(year(2026) / 12 / 14) + hours(23) + minutes(30);
  EXPECT_EQ(format_iso(civil_date_at(instant, "Europe/Berlin")), "2026-12-15");
  EXPECT_EQ(format_iso(civil_date_at(instant, "UTC")), "2026-12-14");
  // Summer time: 22:30 UTC on 30 June is 00:30 on 1 July in Berlin (UTC+2).
  auto summer = sys_days(year(2026) / 6 / 30) + hours(22) + minutes(30);
  EXPECT_EQ(format_iso(civil_date_at(summer, "Europe/Berlin")), "2026-07-01");
}

}  // namespace
}  // namespace velkor
