// Document numbers. Numbers are gapless per range and year: a range (`number_ranges`
// row) counts in current_value the last running number handed out, and the printed
// number is its pattern with startwert + counter filled in. The counter only goes up;
// startwert is fixed once the range has issued a number. The transaction that
// reserves the next number belongs to the caller; these are the rules it applies.
// Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace velkor::sales::documents::engine {

// A row of `number_ranges`.
struct NumberRangeRow {
  std::string id;
  std::string doc_type;
  int year = 0;
  std::string pattern;
  int64_t current_value = 0;  // last running number handed out, 0 before the first
  int64_t startwert = 0;      // offset added to the visible number
};

// Fills the tokens {YYYY} (year), {YY} (its last two digits) and {NNNNN}, {NNNN},
// {NNN} (running number padded with zeros to 5, 4 or 3 digits; a longer number is not
// cut). Any other text, braces included, stays as it is. Never fails.
std::string format_number(std::string_view pattern, int year, int64_t running_number);

// Whether a pattern can number documents. Errors:
//   "pattern_counter_missing" "Das Nummernmuster braucht einen Zähler wie {NNNN}."
//   "pattern_year_missing"    the pattern has no {YYYY} or {YY}: ranges restart every
//                             year, so the numbers of two years would collide.
//   "pattern_too_long"        more than 64 characters.
Status check_pattern(std::string_view pattern);

// The pattern a new range starts with: the built-in kind's prefix ("RE-{YYYY}-{NNNN}",
// "ST-{YYYY}-{NNNN}" …), or "DOC-{YYYY}-{NNNN}" for an own kind without a pattern.
std::string default_pattern(std::string_view doc_type);
// The proposed pattern of a new own kind: the first two letters of its key in upper
// case, then "-{YYYY}-{NNNN}".
std::string proposed_pattern_for_key(std::string_view key);

// An area with its own range puts its prefix before the company's pattern.
std::string area_pattern(std::string_view prefix, std::string_view pattern);
// The prefix input as stored: letters A–Z and digits only (lower case raised), at
// most 8. Umlauts and other letters are dropped: numbers travel into e-invoices and
// bank transfers.
std::string normalize_area_prefix(std::string_view input);

// The area settings "Nummernkreis": an own range needs a prefix, and a prefix under
// which numbers were issued stays. Errors "prefix_missing" (with the settings' text),
// "prefix_invalid" (not 1 to 8 of A–Z and 0–9), "prefix_locked".
Status check_area_range(bool eigener_nummernkreis, std::string_view new_prefix, std::string_view old_prefix,
                        bool numbers_issued_with_old_prefix);

struct IssuedNumber {
  int64_t current_value;  // the counter to store
  std::string number;     // the printed number
};

// The next number of a range: counter + 1, printed with startwert + counter + 1.
// Errors: "pattern_*" from check_pattern, "counter_exhausted" when the counter or
// the printed number would leave the 64-bit range, "counter_invalid" for a negative
// counter or startwert.
Result<IssuedNumber> next_number(const NumberRangeRow& range);

// The settings card's preview: "nächste: ⟨Nummer⟩ (= Beleg Nr. ⟨current_value + 1⟩)".
Result<std::string> next_number_preview(const NumberRangeRow& range);

// A changed "Letzte vergebene Nummer". Only raising (or keeping) is accepted. Error
// "counter_lowered" with the legend's sentence; "counter_invalid" below 0.
Status check_counter_change(const NumberRangeRow& range, int64_t new_current_value);

// A changed startwert: only while current_value is 0 and never below 0. Errors
// "startwert_locked" ("Nicht mehr änderbar — in diesem Kreis wurde bereits eine
// Nummer vergeben."), "startwert_invalid".
Status check_startwert_change(const NumberRangeRow& range, int64_t new_startwert);

}  // namespace velkor::sales::documents::engine
