/*
 * Tests the numbering rules through their public functions: filling tokens, the next number and
 * its preview, refusals for bad patterns and overflow, the counter that only rises, the startwert
 * lock, default and proposed patterns, prefix normalizing and the area range checks. The range
 * helper builds an "invoice" row with id "r1", so each case sets only pattern, year, counter and
 * startwert.
 */
#include "sales/documents/engine/numbering.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "sales/documents/engine/kinds.h"

namespace velkor::sales::documents::engine {
namespace {

// startwert defaults to 0, so unless a case passes one, the printed number equals counter + 1.
NumberRangeRow range(std::string pattern, int year, int64_t current, int64_t startwert = 0) {
  NumberRangeRow r;
  r.id = "r1";
  r.doc_type = "invoice";
  r.pattern = std::move(pattern);
  r.year = year;
  r.current_value = current;
  r.startwert = startwert;
  return r;
}

// These cases hand the printed running number straight to format_number; adding startwert happens
// only in next_number.
TEST(Numbering, PatternTokens) {
  struct Case {
    const char* pattern;
    int year;
    int64_t running;
    const char* number;
  } cases[] = {
      {"RE-{YYYY}-{NNNN}", 2026, 1, "RE-2026-0001"},
      {"RE-{YY}-{NNN}", 2026, 1042, "RE-26-1042"},  // a longer number is not cut
      {"{NNNNN}/{YY}", 2007, 42, "00042/07"},
      {"AN{YYYY}{NNN}", 2026, 7, "AN2026007"},
      {"X-{N}-{NN}-{YYY}-{NNNNNN}-{NNNN}", 2026, 5, "X-{N}-{NN}-{YYY}-{NNNNNN}-0005"},  // no other tokens
      {"{YYYY}-{YYYY}-{NNNN}", 2026, 12345, "2026-2026-12345"},
  };
  // The last case shows that a token may repeat and that 12345 overruns {NNNN}'s four digits
  // without being cut.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(format_number(c.pattern, c.year, c.running), c.number);
  }
}

// Counter 41 stores 42, and the printed value is 1000 + 42 = 1042 with year 2026 shortened to
// "26".
TEST(Numbering, NextNumberAddsStartwertToTheCounter) {
  auto next = next_number(range("RE-{YY}-{NNN}", 2026, 41, 1000));
  ASSERT_TRUE(next.ok()) << next.error().message;
  EXPECT_EQ(next->current_value, 42);
  EXPECT_EQ(next->number, "RE-26-1042");
  EXPECT_EQ(*next_number_preview(range("RE-{YY}-{NNN}", 2026, 41, 1000)), "nächste: RE-26-1042 (= Beleg Nr. 42)");
  // A fresh range with counter 0 and startwert 0 starts at "0001", never "0000".
  EXPECT_EQ(next_number(range("RE-{YYYY}-{NNNN}", 2026, 0))->number, "RE-2026-0001");
}

// The second exhausted case has counter 11 and startwert kMax - 10, which is above kMax - 11, so
// the printed value would pass kMax.
TEST(Numbering, NextNumberRefusesWhatWouldRepeatOrOverflow) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  struct Case {
    NumberRangeRow range;
    const char* code;
  } cases[] = {
      {range("RE-{YYYY}", 2026, 0), "pattern_counter_missing"},
      {range("RE-{NNNN}", 2026, 0), "pattern_year_missing"},
      {range("RE-{YYYY}-{NNNN}", 2026, kMax), "counter_exhausted"},
      {range("RE-{YYYY}-{NNNN}", 2026, 10, kMax - 10), "counter_exhausted"},
      {range("RE-{YYYY}-{NNNN}", 2026, -1), "counter_invalid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    auto next = next_number(c.range);
    ASSERT_FALSE(next.ok());
    EXPECT_EQ(next.error().code, c.code);
  }
  // The user-facing text of check_pattern must reach the caller of next_number unchanged.
  EXPECT_EQ(next_number(range("RE-{YYYY}", 2026, 0)).error().message,
            "Das Nummernmuster braucht einen Zähler wie {NNNN}.");
}

// Keeping 41 and jumping to 500 are both accepted; 40 is refused.
TEST(Numbering, CounterOnlyRises) {
  const NumberRangeRow r = range("RE-{YYYY}-{NNNN}", 2026, 41);
  EXPECT_TRUE(check_counter_change(r, 41).ok());
  EXPECT_TRUE(check_counter_change(r, 500).ok());  // moving over from an old system
  auto lowered = check_counter_change(r, 40);
  ASSERT_FALSE(lowered.ok());
  EXPECT_EQ(lowered.error().code, "counter_lowered");
  EXPECT_EQ(lowered.error().message,
            "Der Zähler lässt sich nur erhöhen — ihn zu senken würde doppelte Belegnummern erzeugen und ist nach "
            "GoBD unzulässig.");
  // -1 is also below the counter 0, but the sign check comes first and decides the code.
  EXPECT_EQ(check_counter_change(range("RE-{YYYY}-{NNNN}", 2026, 0), -1).error().code, "counter_invalid");
}

// Startwert may change freely while the counter is 0, and is locked from counter 1 on.
TEST(Numbering, StartwertIsLockedOnceANumberWasIssued) {
  EXPECT_TRUE(check_startwert_change(range("RE-{YYYY}-{NNNN}", 2026, 0, 0), 1000).ok());
  EXPECT_EQ(check_startwert_change(range("RE-{YYYY}-{NNNN}", 2026, 0, 0), -5).error().code, "startwert_invalid");
  auto locked = check_startwert_change(range("RE-{YYYY}-{NNNN}", 2026, 1, 1000), 0);
  ASSERT_FALSE(locked.ok());
  EXPECT_EQ(locked.error().message, "Nicht mehr änderbar — in diesem Kreis wurde bereits eine Nummer vergeben.");
  // Saving the unchanged value along with other fields is no change.
  EXPECT_TRUE(check_startwert_change(range("RE-{YYYY}-{NNNN}", 2026, 1, 1000), 1000).ok());
}

// "wartungsvertrag" is no built-in kind, so it falls back to "DOC", while its proposed pattern
// takes "WA" from the key.
TEST(Numbering, DefaultPatternsAndAreaPrefix) {
  EXPECT_EQ(default_pattern("invoice"), "RE-{YYYY}-{NNNN}");
  EXPECT_EQ(default_pattern("quote"), "AN-{YYYY}-{NNNN}");
  EXPECT_EQ(default_pattern("cancellation"), "ST-{YYYY}-{NNNN}");
  EXPECT_EQ(default_pattern("wartungsvertrag"), "DOC-{YYYY}-{NNNN}");
  EXPECT_EQ(proposed_pattern_for_key("wartungsvertrag"), "WA-{YYYY}-{NNNN}");
  EXPECT_EQ(proposed_pattern_for_key("x2_pruefbericht"), "XP-{YYYY}-{NNNN}");

  // The blanks and the hyphen are dropped and the letters raised, giving "SHOPAT2".
  EXPECT_EQ(normalize_area_prefix(" shop-at 2 "), "SHOPAT2");
  EXPECT_EQ(normalize_area_prefix("Süd123456789"), "SD123456");
  // The prefix "AT" goes before "RE-{YYYY}-{NNNN}", which prints "AT-RE-2026-0001".
  const std::string own = area_pattern(normalize_area_prefix("at"), default_pattern("invoice"));
  EXPECT_EQ(format_number(own, 2026, 1), "AT-RE-2026-0001");
}

// Two built-in kinds with one prefix would print the same number in two ranges.
TEST(Numbering, BuiltInKindsHaveDefaultPatternsOfTheirOwn) {
  // insert returns false for a duplicate pattern, and the failing kind's key is reported.
  std::set<std::string> patterns;
  for (const BuiltInKind& kind : built_in_kinds())
    EXPECT_TRUE(patterns.insert(default_pattern(kind.key)).second) << kind.key;
}

TEST(Numbering, AreaRangeNeedsAPrefixThatStaysOnceUsed) {
  // Without an own range, an empty prefix is fine.
  EXPECT_TRUE(check_area_range(false, "", "", false).ok());
  EXPECT_TRUE(check_area_range(true, "AT", "", false).ok());
  EXPECT_TRUE(check_area_range(true, "SHOP", "AT", false).ok());  // nothing issued under AT yet
  EXPECT_EQ(check_area_range(true, "", "", false).error().message,
            "Trag zuerst ein Kürzel ein — ohne Kürzel hätte dieser Bereich dasselbe Nummernmuster wie das "
            "Unternehmen.");
  // A lower-case prefix is refused even though it would normalize to a valid one: check_area_range
  // expects the stored, already normalized form.
  EXPECT_EQ(check_area_range(true, "at", "", false).error().code, "prefix_invalid");
  // Nine characters would be cut to eight by normalizing, so the input does not match its normal
  // form.
  EXPECT_EQ(check_area_range(true, "ABCDEFGHI", "", false).error().code, "prefix_invalid");
  // Switching back to the shared range keeps the prefix; changing it after use is refused.
  EXPECT_TRUE(check_area_range(false, "AT", "AT", true).ok());
  EXPECT_EQ(check_area_range(true, "SHOP", "AT", true).error().message,
            "Das Kürzel lässt sich nicht mehr ändern — unter „AT“ wurden bereits Nummern vergeben.");
}

}  // namespace
}  // namespace velkor::sales::documents::engine
