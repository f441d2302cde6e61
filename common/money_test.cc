/*
 * Checks the money helpers against the case table that cases() loads, plus inline edge cases. It
 * covers guard codes and exact German messages, both display formats, both parser variants, pasted
 * Unicode spaces, and that fair_split hands out exactly the total.
 */
#include "common/money.h"

#include <gtest/gtest.h>

#include "common/case_file.h"

namespace velkor {
namespace {

const nlohmann::json& cases() {
  // A function-local static: the file is read on first use and then shared by every test below.
  static const nlohmann::json c = testing::load_cases("common/cases/money.json");
  return c;
}

TEST(Money, GuardAcceptsWholeSafeCentsAndNamesTheValueOtherwise) {
  for (const auto& c : cases()["guard"]) {
    SCOPED_TRACE(c.dump());
    auto r = guard_cents(c["input"].get<double>());
    // A case with an "error" key must fail with exactly that message; any other case must succeed
    // with the given cents.
    if (c.contains("error")) {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().message, c["error"].get<std::string>());
    } else {
      ASSERT_TRUE(r.ok()) << r.error().message;
      EXPECT_EQ(r->value(), c["cents"].get<int64_t>());
    }
  }
}

TEST(Money, GuardRejectsNonFiniteAndSumsOutsideTheSafeRange) {
  EXPECT_EQ(guard_cents(std::nan("")).error().message, "Cent-Beträge müssen ganzzahlig sein, erhalten: NaN");
  EXPECT_EQ(guard_cents(-std::numeric_limits<double>::infinity()).error().code, "cents_not_integer");
  EXPECT_EQ(guard_cents(int64_t{kMaxSafeCents + 1}).error().code, "cents_out_of_range");
  // The sum 2^53 is one past the limit, and the message shows it in full.
  EXPECT_EQ(add_cents(Cents(kMaxSafeCents), Cents(1)).error().message,
            "Cent-Betrag außerhalb des sicheren Integer-Bereichs: 9007199254740992");
  EXPECT_EQ(add_cents(Cents(-5), Cents(7))->value(), 2);
}

TEST(Money, FormatsCurrencyAndEditText) {
  for (const auto& c : cases()["format_eur"]) {
    SCOPED_TRACE(c.dump());
    std::optional<Cents> amount;
    // A null "cents" entry is passed as a missing amount.
    if (!c["cents"].is_null()) amount = Cents(c["cents"].get<int64_t>());
    EXPECT_EQ(format_eur(amount), c["text"].get<std::string>());
  }
  for (const auto& c : cases()["format_edit"]) {
    SCOPED_TRACE(c.dump());
    EXPECT_EQ(format_edit(Cents(c["cents"].get<int64_t>())), c["text"].get<std::string>());
  }
}

TEST(Money, ParsesGermanInputInBothVariants) {
  for (const auto& c : cases()["parse"]) {
    SCOPED_TRACE(c.dump());
    auto nullable = parse_cents_nullable(c["text"].get<std::string>());
    Cents plain = parse_cents(c["text"].get<std::string>());
    // A null expectation marks invalid input: the nullable parser returns nothing, and parse_cents
    // returns 0.
    if (c["cents"].is_null()) {
      EXPECT_FALSE(nullable.has_value());
      EXPECT_EQ(plain.value(), 0);
    } else {
      ASSERT_TRUE(nullable.has_value());
      EXPECT_EQ(nullable->value(), c["cents"].get<int64_t>());
      EXPECT_EQ(plain.value(), c["cents"].get<int64_t>());
    }
  }
}

TEST(Money, ParserAcceptsUnicodeSpacesFromPastedAmounts) {
  // The literal is split because a hex escape takes every hex digit that follows it; "\xA0234"
  // would be a single escape.
  EXPECT_EQ(parse_cents_nullable("1\xC2\xA0"
                                 "234,56")
                ->value(),
            123456);  // no-break space
  EXPECT_EQ(parse_cents_nullable("1\xE2\x80\xAF"
                                 "234,56")
                ->value(),
            123456);  // narrow no-break space
}

TEST(Money, FairSplitByLargestRemainder) {
  for (const auto& c : cases()["split"]) {
    SCOPED_TRACE(c["about"].get<std::string>());
    auto shares =
        fair_split(c["total"].get<int64_t>(), c["weights"].get<std::vector<double>>(), c["min"].get<int64_t>());
    EXPECT_EQ(shares, c["shares"].get<std::vector<int64_t>>());
  }
}

TEST(Money, FairSplitAlwaysSumsToTheTotal) {
  // Awkward weights where floating-point shares would drift by a cent.
  std::vector<double> weights = {0.1, 0.7, 1.0 / 3, 2.2, 1e-9, 0.3, 0, -1, 19.99};
  // With nine items, the larger minimums exceed total / 9 for the small totals, so both branches
  // of fair_split are exercised.
  for (int64_t total : {1, 7, 99, 1000, 123457, 99999999}) {
    for (int64_t minimum : {0, 1, 50}) {
      auto shares = fair_split(total, weights, minimum);
      int64_t sum = 0;
      for (int64_t s : shares) sum += s;
      EXPECT_EQ(sum, total) << "total " << total << " min " << minimum;
    }
  }
}

}  // namespace
}  // namespace velkor
