// Money as integer euro cents: the guard, the German display and edit formats,
// the German input parser and the fair split of a total over weighted items.
// Everything here is a pure function over values; thread-safe. No floating point
// touches an amount: weights in the split are converted to exact fractions.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace velkor {

// The largest integer a JavaScript number holds exactly (2^53 − 1). Amounts
// travel as JSON numbers, so no amount may leave this range.
inline constexpr int64_t kMaxSafeCents = 9007199254740991;

class Cents {
 public:
  constexpr Cents() = default;
  constexpr explicit Cents(int64_t value) : value_(value) {}
  constexpr int64_t value() const { return value_; }
  constexpr auto operator<=>(const Cents&) const = default;

 private:
  int64_t value_ = 0;
};

// Accepts a number that must be a whole count of cents within ±kMaxSafeCents.
// Errors: "cents_not_integer" ("Cent-Beträge müssen ganzzahlig sein, erhalten: 1.5"),
// "cents_out_of_range" ("Cent-Betrag außerhalb des sicheren Integer-Bereichs: …").
// NaN and ±Infinity are not integers.
Result<Cents> guard_cents(double value);
Result<Cents> guard_cents(int64_t value);

// Sum of two guarded amounts; the sum passes the same guard.
Result<Cents> add_cents(Cents a, Cents b);

// German currency format: "1.234,56 €", "-0,50 €"; a missing amount shows "0,00 €".
std::string format_eur(std::optional<Cents> amount);

// Edit-field format: euros with two decimals, decimal comma, no grouping ("1234,56").
std::string format_edit(Cents amount);

// The German input parser: removes all white space and every point (a point is
// always a thousands separator), the first comma becomes the decimal mark; then an
// optional minus, digits and at most two decimals. "1.234,56" → 123456, "1.5" → 1500,
// "-0,5" → -50, "12,345" → invalid. Returns nullopt for invalid input (the field
// keeps its previous value).
std::optional<Cents> parse_cents_nullable(std::string_view text);

// Same parser; invalid input gives 0.
Cents parse_cents(std::string_view text);

// Fair split of a whole number of cents over weighted items by largest remainder.
// The total counts as at least 0; a total of 0 gives 0 everywhere. With a minimum
// per item and a total below minimum × count, every item gets total ÷ count rounded
// down and the leftover cents go one by one to the first items. Otherwise weights
// that are not positive numbers (including NaN) count as 0; each item gets
// minimum + weight ÷ sum × (total − minimum × count), an equal share when all
// weights are 0, rounded down; leftover cents go one each to the items with the
// largest remainders, ties in item order. The result always sums to the total.
std::vector<int64_t> fair_split(int64_t total_cents, const std::vector<double>& weights, int64_t min_per_item = 0);

}  // namespace velkor
