/*
 * Table-driven tests for the dunning engine: day-by-day default interest and its segments,
 * base-rate gaps, rate parsing and formatting, placeholder filling and candidate selection. The
 * tests share fixture_rates, a base-rate table with no entry for 2024-07-01, and the helper d,
 * which dereferences parse_date and so needs valid ISO dates.
 */
#include <gtest/gtest.h>

#include "sales/dunning/engine/candidates.h"
#include "sales/dunning/engine/placeholders.h"

namespace velkor::sales::dunning {
namespace {

CivilDate d(const char* iso) { return *parse_date(iso); }

BaseRates fixture_rates() {
  // Rates in millipercent from each date on; 1620 is 1,62 % and -880 is -0,88 %.
  return BaseRates({{d("2009-07-01"), 120},
                    {d("2016-07-01"), -880},
                    {d("2023-01-01"), 1620},
                    {d("2023-07-01"), 3120},
                    {d("2024-01-01"), 3620}});
}

// One interest scenario. segment_cents are the expected per-segment shares, and missing lists the
// ISO dates reported without a base rate.
struct InterestCase {
  const char* name;
  int64_t owed;
  std::vector<Payment> payments;
  const char* due;
  const char* today;
  InterestRule rule;
  int64_t cents;
  std::vector<int64_t> segment_cents;
  std::vector<const char*> missing;
};

TEST(DefaultInterest, CountsEachDayWithItsOpenAmountAndRateAndRoundsOnce) {
  const std::vector<InterestCase> cases{
      // 100 € × 9,12 % × 40 ÷ 365 = 0,9995 €.
      {"fixed rate, 40 days", 10000, {}, "2026-01-01", "2026-02-10", {RateKind::kFixed, 9120, false}, 100, {100}, {}},
      {"no rate, no interest", 10000, {}, "2026-01-01", "2026-02-10", {RateKind::kFixed, 0, false}, 0, {}, {}},
      // 10 days at 1,62 + 9 and 10 days at 3,12 + 9: 29,09 ct + 33,21 ct = 62,30 ct.
      {"firm across 1 July", 10000, {}, "2023-06-20", "2023-07-10", {RateKind::kStatutory, 0, true}, 62, {29, 33}, {}},
      {"consumer across 1 July",
       10000,
       {},
       "2023-06-20",
       "2023-07-10",
       {RateKind::kStatutory, 0, false},
       40,
       {18, 22},
       {}},
      // The payment counts from the end of its day on: 9 days on 365 €, 11 on 182,50 €.
      {"partial payment",
       36500,
       {{d("2025-01-11"), 18250}},
       "2025-01-01",
       "2025-01-21",
       {RateKind::kFixed, 10000, false},
       145,
       {90, 55},
       {}},
      {"payment and its counter-booking",
       36500,
       {{d("2025-01-11"), 18250}, {d("2025-01-16"), -18250}},
       "2025-01-01",
       "2025-01-21",
       {RateKind::kFixed, 10000, false},
       175,
       {90, 25, 60},
       {}},
      // The negative base rate of 2016 still leaves 4,12 % for a consumer.
      {"negative base rate", 36500, {}, "2016-07-31", "2016-08-10", {RateKind::kStatutory, 0, false}, 41, {41}, {}},
      // No value for 1 July 2024: the last known 3,62 % goes on, and the result says so.
      {"missing period",
       10000,
       {},
       "2024-06-01",
       "2024-07-31",
       {RateKind::kStatutory, 0, true},
       207,
       {207},
       {"2024-07-01"}},
      {"whole span after the gap",
       10000,
       {},
       "2024-08-01",
       "2024-09-10",
       {RateKind::kStatutory, 0, true},
       138,
       {138},
       {"2024-07-01"}},
  };
  const BaseRates rates = fixture_rates();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case checks the total, the share of every segment, that the segment days add up to the
    // overdue span, and the reported gaps.
    const Interest got = default_interest(c.owed, c.payments, d(c.due), d(c.today), c.rule, rates);
    EXPECT_EQ(got.cents, c.cents);
    std::vector<int64_t> shares;
    int days = 0;
    for (const Segment& s : got.segments) {
      shares.push_back(s.interest_cents);
      days += s.days;
    }
    EXPECT_EQ(shares, c.segment_cents);
    // The day sum is checked only when segments exist, since zero interest yields none.
    if (!got.segments.empty()) {
      EXPECT_EQ(days, days_between(d(c.due), d(c.today)));
    }
    std::vector<std::string> missing;
    for (CivilDate m : got.missing_base_rates) missing.push_back(format_iso(m));
    EXPECT_EQ(missing, std::vector<std::string>(c.missing.begin(), c.missing.end()));
  }
}

TEST(DefaultInterest, SegmentsCarryTheirSpanAmountAndRate) {
  const Interest got =
      default_interest(10000, {}, d("2023-06-20"), d("2023-07-10"), {RateKind::kStatutory, 0, true}, fixture_rates());
  ASSERT_EQ(got.segments.size(), 2u);
  // Interest starts the day after the due date, and the first segment ends before the base rate
  // changes on 1 July.
  EXPECT_EQ(got.segments[0].from, d("2023-06-21"));
  EXPECT_EQ(got.segments[0].to, d("2023-06-30"));
  EXPECT_EQ(got.segments[0].days, 10);
  // A firm's rate is the base plus 9000: 1620 + 9000 = 10620, then 3120 + 9000 = 12120.
  EXPECT_EQ(got.segments[0].rate, 10620);
  EXPECT_EQ(got.segments[1].from, d("2023-07-01"));
  EXPECT_EQ(got.segments[1].rate, 12120);
}

TEST(DefaultInterest, DaysBeforeTheFirstKnownBaseRateCarryNoInterestAndAreCounted) {
  const Interest got =
      default_interest(10000, {}, d("2009-06-20"), d("2009-07-10"), {RateKind::kStatutory, 0, false}, fixture_rates());
  // 2009-06-21 to 2009-06-30 come before the first entry, so those ten days carry no interest.
  // From 1 July the consumer rate is 120 + 5000 = 5120.
  EXPECT_EQ(got.days_without_base_rate, 10);
  EXPECT_EQ(got.segments.back().rate, 5120);
}

TEST(BaseRates, MissingHalfYearsStartAfterTheEarliestEntry) {
  const BaseRates late({{d("2024-07-01"), 3370}});
  std::vector<std::string> got;
  // After the single entry of 2024-07-01, the half-years 2025-01-01, 2025-07-01 and 2026-01-01
  // have no value up to 2026-03-15.
  for (CivilDate m : late.missing(d("2026-03-15"))) got.push_back(format_iso(m));
  EXPECT_EQ(got, (std::vector<std::string>{"2025-01-01", "2025-07-01", "2026-01-01"}));

  std::vector<std::string> gaps;
  for (CivilDate m : fixture_rates().missing(d("2025-01-01"))) gaps.push_back(format_iso(m));
  // The fixture's gap shows as 2024-07-01, and 2025-01-01 counts once the date reaches it. An
  // empty table reports nothing.
  EXPECT_EQ(gaps, (std::vector<std::string>{"2024-07-01", "2025-01-01"}));
  EXPECT_TRUE(BaseRates({}).missing(d("2026-01-01")).empty());
}

TEST(Rates, ParseAndFormatExactly) {
  // A dot or comma decimal, surrounding spaces and trailing zeros are accepted. Output uses a
  // comma and drops trailing zeros.
  const std::vector<std::tuple<const char*, Millipercent, const char*>> cases{
      {"9.12", 9120, "9,12"},  {"-0,88", -880, "-0,88"}, {"3", 3000, "3"},
      {"0.125", 125, "0,125"}, {"3.6200", 3620, "3,62"}, {" 12,1 ", 12100, "12,1"}};
  for (const auto& [text, value, shown] : cases) {
    auto got = parse_rate(text);
    ASSERT_TRUE(got) << text;
    EXPECT_EQ(*got, value) << text;
    EXPECT_EQ(format_rate(*got), shown);
  }
  // Refused: empty text, letters, four decimals, two separators, a lone sign, 5000 and exponent
  // notation.
  for (const char* bad : {"", "abc", "1.2345", "1,2,3", "-", "5000", "1e3"}) EXPECT_FALSE(parse_rate(bad)) << bad;
}

TEST(Placeholders, OnlyTheSevenNamesInOnePass) {
  TextValues v;
  // The number itself contains {{frist}}; the expected text shows that replaced values are not
  // scanned again.
  v.number = "RE-{{frist}}";
  v.issue_date = d("2026-01-05");
  v.open_cents = 123456;
  v.due_date = d("2026-01-19");
  v.fee_cents = 500;
  v.total_cents = 124056;
  v.due_by = d("2026-03-01");
  const auto values = placeholder_values(v);
  // Spaced or upper-case names stay as written, and only the inner {{frist}} of a doubled brace is
  // filled.
  const std::vector<std::pair<const char*, const char*>> cases{
      {"Rechnung {{nummer}} vom {{datum}}", "Rechnung RE-{{frist}} vom 05.01.2026"},
      {"{{betrag}} fällig {{faellig}}, gesamt {{gesamt}} inkl. {{gebuehr}} bis {{frist}}",
       "1.234,56 € fällig 19.01.2026, gesamt 1.240,56 € inkl. 5,00 € bis 01.03.2026"},
      {"Hallo {{kunde}}, {{ nummer }} {{NUMMER}}", "Hallo {{kunde}}, {{ nummer }} {{NUMMER}}"},
      {"{{{{frist}}}} {{frist", "{{01.03.2026}} {{frist"},
      {"", ""},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(fill_placeholders(text, values), want) << text;
}

struct CandidateCase {
  const char* name;
  int dunning_level;
  const char* today;
  bool cancelled;
  std::vector<Payment> payments;
  int want_level;  // 0: no candidate
};

TEST(Candidates, NextLevelMustExistBeActiveAndItsDaysBeReached) {
  // Levels after 14, 28 and 42 days; level 3 is inactive, so an invoice at level 2 never advances.
  const std::vector<Level> levels{{1, "Zahlungserinnerung", 14, 0, 0, false, "", "", true},
                                  {2, "1. Mahnung", 28, 500, 9120, false, "", "", true},
                                  {3, "Letzte Mahnung", 42, 1000, 0, true, "", "", false}};
  Invoice inv;
  inv.id = "a";
  inv.number = "RE-1";
  inv.finalized = true;
  inv.due_date = d("2026-01-01");
  inv.owed_cents = 10000;
  // From the due date 2026-01-01, 2026-01-14 is 13 days overdue and misses level 1, while
  // 2026-01-15 reaches its 14.
  const std::vector<CandidateCase> cases{
      {"not yet overdue", 0, "2026-01-01", false, {}, 0},
      {"overdue but before level 1's days", 0, "2026-01-14", false, {}, 0},
      {"level 1 on its day", 0, "2026-01-15", false, {}, 1},
      {"level 2 waits for its days", 1, "2026-01-28", false, {}, 0},
      {"level 2", 1, "2026-01-29", false, {}, 2},
      {"inactive level 3", 2, "2026-06-01", false, {}, 0},
      {"no level 4", 3, "2026-06-01", false, {}, 0},
      {"cancelled", 0, "2026-02-01", true, {}, 0},
      {"paid", 0, "2026-02-01", false, {{d("2026-01-20"), 10000}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Invoice i = inv;
    i.dunning_level = c.dunning_level;
    i.cancelled = c.cancelled;
    i.payments = c.payments;
    auto got = candidate_for(i, levels, d(c.today), fixture_rates());
    EXPECT_EQ(got ? got->next_level : 0, c.want_level);
  }
  Invoice second = inv;
  second.dunning_level = 1;
  second.payments = {{d("2026-01-10"), 2000}};
  auto got = candidate_for(second, levels, d("2026-02-10"), fixture_rates());
  ASSERT_TRUE(got);
  // From 2026-01-01 to 2026-02-10 is 40 days; 10000 minus the 2000 paid leaves 8000 open. The rate
  // shown is level 2's fixed 9120.
  EXPECT_EQ(got->days_overdue, 40);
  EXPECT_EQ(got->open_cents, 8000);
  EXPECT_EQ(got->fee_cents, 500);
  EXPECT_EQ(got->total_cents, got->open_cents + got->fee_cents + got->interest_cents);
  EXPECT_EQ(got->rate, 9120);
}

TEST(Candidates, ThePartsExampleTotalsOneHundredAndSixEuros) {
  const std::vector<Level> levels{{1, "1. Mahnung", 14, 500, 9120, false, "", "", true}};
  Invoice inv;
  inv.finalized = true;
  inv.due_date = d("2026-01-01");
  inv.owed_cents = 10000;
  auto got = candidate_for(inv, levels, d("2026-02-10"), fixture_rates());
  ASSERT_TRUE(got);
  // 100 € × 9,12 % × 40 ÷ 365 = 99,95 ct, rounded to 100. The total is 10000 + 500 fee + 100 =
  // 10600.
  EXPECT_EQ(got->interest_cents, 100);
  EXPECT_EQ(got->total_cents, 10600);
}

}  // namespace
}  // namespace velkor::sales::dunning
