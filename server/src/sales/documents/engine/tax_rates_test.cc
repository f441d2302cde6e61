/*
 * Tests the dated rate rules: check_rate refuses a period that meets another of the same category
 * and rejects a candidate that is unsound on its own, and rate_on includes both ends of a period.
 * row() builds a 19 % row with a label, so each test sets only the id, category and period.
 */
#include "sales/documents/engine/tax_rates.h"

#include <gtest/gtest.h>

namespace velkor::sales::documents::engine {
namespace {

TaxRateRow row(std::string id, std::string category, CivilDate from, std::optional<CivilDate> to) {
  TaxRateRow r;
  r.id = std::move(id);
  r.category = std::move(category);
  r.rate = "19";
  r.valid_from = from;
  r.valid_to = to;
  r.label = "Regelsatz";
  return r;
}

constexpr const char* kOverlap =
    "Für diese Kategorie gilt in dem Zeitraum bereits ein Satz. Befriste zuerst den bestehenden — sonst wäre "
    "nicht mehr bestimmbar, welcher auf einer Rechnung steht.";

// A stored open-ended standard rate from 2021 meets any later open-ended one. The reduced row
// never interferes, because it belongs to another category.
TEST(TaxRates, NewPeriodMustNotMeetAnExistingOneOfItsCategory) {
  std::vector<TaxRateRow> stored = {row("s19", "standard", {2021, 1, 1}, std::nullopt),
                                    row("r7", "reduced", {2007, 1, 1}, std::nullopt)};
  const TaxRateRow from_2027 = row("", "standard", {2027, 1, 1}, std::nullopt);
  auto refused = check_rate(stored, from_2027);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().code, "rate_overlap");
  EXPECT_EQ(refused.error().message, kOverlap);

  // Ending the stored rate on 2026-12-31 leaves 2027-01-01 free for the candidate.
  stored[0].valid_to = CivilDate{2026, 12, 31};
  EXPECT_TRUE(check_rate(stored, from_2027).ok());
  // The shared boundary day would belong to both.
  stored[0].valid_to = CivilDate{2027, 1, 1};
  EXPECT_FALSE(check_rate(stored, from_2027).ok());
  // An open-ended new rate reaches back into nothing before its start.
  EXPECT_TRUE(check_rate(stored, row("", "standard", {2020, 1, 1}, CivilDate{2020, 12, 31})).ok());
  // A candidate from 2000 with no end covers the stored period from 2021, so it is refused.
  EXPECT_FALSE(check_rate(stored, row("", "standard", {2000, 1, 1}, std::nullopt)).ok());
  // Changing a row is checked against the others only.
  EXPECT_TRUE(check_rate(stored, row("s19", "standard", {2020, 1, 1}, CivilDate{2026, 12, 31})).ok());
}

// Each candidate is checked against an empty list, so the overlap rule cannot be the cause of the
// error.
TEST(TaxRates, CandidateItselfMustBeSound) {
  TaxRateRow no_label = row("", "zero", {2026, 1, 1}, std::nullopt);
  no_label.label = "  ";
  EXPECT_EQ(check_rate({}, no_label).error().message, "Es fehlt noch: eine Bezeichnung");
  EXPECT_EQ(check_rate({}, row("", "zero", {2026, 1, 2}, CivilDate{2026, 1, 1})).error().code, "rate_period_invalid");
  TaxRateRow negative = row("", "zero", {2026, 1, 1}, std::nullopt);
  negative.rate = "-1";
  EXPECT_EQ(check_rate({}, negative).error().code, "rate_invalid");
}

// 2020-07-01 and 2020-12-31 both match the row. The next day, and another category, give nullptr
// rather than an error.
TEST(TaxRates, RateOnADayIncludesBothEnds) {
  const std::vector<TaxRateRow> rates = {row("a", "standard", {2020, 7, 1}, CivilDate{2020, 12, 31})};
  EXPECT_EQ(*rate_on(rates, "standard", {2020, 7, 1}), &rates[0]);
  EXPECT_EQ(*rate_on(rates, "standard", {2020, 12, 31}), &rates[0]);
  EXPECT_EQ(*rate_on(rates, "standard", {2021, 1, 1}), nullptr);
  EXPECT_EQ(*rate_on(rates, "reduced", {2020, 8, 1}), nullptr);
}

}  // namespace
}  // namespace velkor::sales::documents::engine
