/*
 * Turns a range's pattern, year and running number into a printed document number, and holds the
 * checks that guard the numbering settings. format_number and check_pattern share the kTokens
 * list: the first fills tokens and the second only tests whether they are present. next_number
 * checks a range row through check_pattern, guards the counter against overflow, then fills the
 * pattern with startwert + counter. The other functions build default or area patterns and judge
 * edits to prefix, counter and startwert before the caller stores them.
 */
#include "sales/documents/engine/numbering.h"

#include <array>
#include <limits>

#include "sales/documents/engine/kinds.h"

namespace velkor::sales::documents::engine {
namespace {

// Pads the magnitude and puts "-" in front of the padding, so -7 at width 4 gives "-0007". Digits
// longer than the width stay whole: 1042 at width 3 gives "1042".
std::string padded(int64_t n, size_t width) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return n < 0 ? "-" + digits : digits;
}

// Pads to four digits first, so the last two or four can always be taken from the end. 2026 at
// width 2 gives "26", and 7 at width 2 gives "07".
std::string year_digits(int year, size_t width) {
  std::string digits = padded(year, 4);
  return digits.substr(digits.size() - width);
}

// Longest token first, so {NNNNN} is never read as "{N" + {NNNN}.
struct Token {
  std::string_view text;
  size_t width;
  // True for the running-number tokens and false for the year tokens; check_pattern uses it to
  // tell which requirement a found token meets.
  bool counter;
};
constexpr std::array<Token, 5> kTokens{
    {{"{YYYY}", 4, false}, {"{YY}", 2, false}, {"{NNNNN}", 5, true}, {"{NNNN}", 4, true}, {"{NNN}", 3, true}}};

}  // namespace

// At each position a matching token is replaced and skipped as a whole; otherwise one character is
// copied. So "{NNNNNN}" matches no token and is copied character by character, unchanged.
// next_number passes startwert + counter here, not the bare counter.
std::string format_number(std::string_view pattern, int year, int64_t running_number) {
  std::string out;
  for (size_t i = 0; i < pattern.size();) {
    bool replaced = false;
    for (const Token& t : kTokens) {
      if (pattern.substr(i).starts_with(t.text)) {
        out += t.counter ? padded(running_number, t.width) : year_digits(year, t.width);
        i += t.text.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += pattern[i++];
  }
  return out;
}

// Tokens are only tested for presence, anywhere and any number of times, so "{YYYY}-{YYYY}-{NNNN}"
// passes. The checks run in order counter, year, length: a pattern lacking both counter and year
// reports only the counter.
Status check_pattern(std::string_view pattern) {
  bool counter = false, year = false;
  for (const Token& t : kTokens) {
    if (pattern.find(t.text) == std::string_view::npos) continue;
    (t.counter ? counter : year) = true;
  }
  if (!counter)
    return make_error("pattern_counter_missing", "Das Nummernmuster braucht einen Zähler wie {NNNN}.",
                      std::string(pattern));
  if (!year)
    return make_error("pattern_year_missing",
                      "Das Nummernmuster braucht ein Jahr wie {YYYY} oder {YY}. Der Zähler beginnt jedes Jahr "
                      "neu — ohne Jahr gäbe es dieselbe Nummer in zwei Jahren.",
                      std::string(pattern));
  // The limit counts the characters of the view, which are bytes, so a multi-byte character counts
  // more than once.
  if (pattern.size() > 64)
    return make_error("pattern_too_long", "Das Nummernmuster ist zu lang (höchstens 64 Zeichen).",
                      std::string(pattern));
  return ok_status();
}

// When find_built_in_kind yields no kind, the doc type falls back to the "DOC" prefix.
std::string default_pattern(std::string_view doc_type) {
  if (const BuiltInKind* k = find_built_in_kind(doc_type)) return std::string(k->range_prefix) + "-{YYYY}-{NNNN}";
  return "DOC-{YYYY}-{NNNN}";
}

// Takes the first two ASCII letters found anywhere in the key and skips digits and other
// characters, so "x2_pruefbericht" gives "XP". A key with fewer letters gives a shorter prefix,
// down to "-{YYYY}-{NNNN}".
std::string proposed_pattern_for_key(std::string_view key) {
  std::string prefix;
  for (char c : key) {
    if (prefix.size() == 2) break;
    if (c >= 'a' && c <= 'z')
      prefix += static_cast<char>(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'Z')
      prefix += c;
  }
  return prefix + "-{YYYY}-{NNNN}";
}

// Joins the prefix as given and does no check of its own.
std::string area_pattern(std::string_view prefix, std::string_view pattern) {
  return std::string(prefix) + "-" + std::string(pattern);
}

// Stops after eight kept characters; dropped characters do not count toward the eight. In
// "Süd123456789" the bytes of "ü" are not ASCII letters and are skipped, giving "SD123456".
std::string normalize_area_prefix(std::string_view input) {
  std::string out;
  for (char c : input) {
    if (out.size() == 8) break;
    if (c >= 'a' && c <= 'z')
      out += static_cast<char>(c - 'a' + 'A');
    else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
      out += c;
  }
  return out;
}

Status check_area_range(bool eigener_nummernkreis, std::string_view new_prefix, std::string_view old_prefix,
                        bool numbers_issued_with_old_prefix) {
  // A prefix is valid only when normalizing leaves it unchanged. "at" normalizes to "AT" and
  // "ABCDEFGHI" to "ABCDEFGH", so both are refused. An empty prefix passes this check and is
  // judged by the next one.
  if (!new_prefix.empty() && normalize_area_prefix(new_prefix) != new_prefix)
    return make_error("prefix_invalid", "Das Kürzel besteht aus 1 bis 8 Großbuchstaben oder Ziffern.",
                      std::string(new_prefix));
  if (eigener_nummernkreis && new_prefix.empty())
    return make_error("prefix_missing",
                      "Trag zuerst ein Kürzel ein — ohne Kürzel hätte dieser Bereich dasselbe Nummernmuster wie das "
                      "Unternehmen.");
  // The lock applies whether or not the area keeps its own range, and only when the prefix
  // differs. Clearing a used prefix is refused, because "" differs from "AT". Keeping "AT" while
  // switching back to the shared range passes.
  if (numbers_issued_with_old_prefix && !old_prefix.empty() && new_prefix != old_prefix)
    return make_error("prefix_locked",
                      "Das Kürzel lässt sich nicht mehr ändern — unter „" + std::string(old_prefix) +
                          "“ wurden bereits Nummern vergeben.",
                      std::string(old_prefix) + " → " + std::string(new_prefix));
  return ok_status();
}

Result<IssuedNumber> next_number(const NumberRangeRow& range) {
  // A pattern error is returned before any counter check, so a range without counter or year never
  // issues a number.
  if (Status s = check_pattern(range.pattern); !s) return s.error();
  if (range.current_value < 0 || range.startwert < 0)
    return make_error("counter_invalid", "Der Nummernkreis hat einen negativen Zähler oder Startwert.",
                      "range " + range.id);
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  // Testing for kMax first keeps current_value + 1 in the second test from overflowing. The second
  // test keeps startwert + counter at or below kMax. For example, current 10 with startwert kMax -
  // 10 gives counter 11; kMax - 11 < kMax - 10, so the range is exhausted.
  if (range.current_value == kMax || range.startwert > kMax - (range.current_value + 1))
    return make_error("counter_exhausted", "Der Nummernkreis ist erschöpft — es lässt sich keine Nummer mehr vergeben.",
                      "range " + range.id);
  // The stored value is the bare counter, while the printed number adds startwert. Current 41 with
  // startwert 1000 stores 42 and prints 1042.
  const int64_t counter = range.current_value + 1;
  return IssuedNumber{counter, format_number(range.pattern, range.year, range.startwert + counter)};
}

Result<std::string> next_number_preview(const NumberRangeRow& range) {
  auto next = next_number(range);
  if (!next) return next.error();
  // Runs next_number's own checks, so a range that cannot issue shows its error instead of a
  // preview.
  return "nächste: " + next->number + " (= Beleg Nr. " + std::to_string(next->current_value) + ")";
}

Status check_counter_change(const NumberRangeRow& range, int64_t new_current_value) {
  // The sign is checked before the lowering test, so -1 on a range at 0 reports counter_invalid.
  // Keeping the same value passes.
  if (new_current_value < 0)
    return make_error("counter_invalid", "Die letzte vergebene Nummer kann nicht negativ sein.",
                      std::to_string(new_current_value));
  if (new_current_value < range.current_value)
    return make_error("counter_lowered",
                      "Der Zähler lässt sich nur erhöhen — ihn zu senken würde doppelte Belegnummern erzeugen "
                      "und ist nach GoBD unzulässig.",
                      std::to_string(range.current_value) + " → " + std::to_string(new_current_value));
  return ok_status();
}

Status check_startwert_change(const NumberRangeRow& range, int64_t new_startwert) {
  // An unchanged value returns first, so saving the form after numbers were issued is not refused.
  // A changed value is tested against the lock before its sign, so a negative value on a used
  // range reports startwert_locked.
  if (new_startwert == range.startwert) return ok_status();
  if (range.current_value != 0)
    return make_error("startwert_locked", "Nicht mehr änderbar — in diesem Kreis wurde bereits eine Nummer vergeben.",
                      "current_value " + std::to_string(range.current_value));
  if (new_startwert < 0)
    return make_error("startwert_invalid", "Der Startwert kann nicht negativ sein.", std::to_string(new_startwert));
  return ok_status();
}

}  // namespace velkor::sales::documents::engine
