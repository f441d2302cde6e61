// German text for the exact decimal: the input parser of number fields and formulas
// and the display format. Not to be confused with common/money.h's parse_cents,
// where a point is always a thousands separator: here "1.5" is one and a half.
// Pure functions; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/decimal/decimal.h"

namespace velkor::decimal {

// Reads a German decimal text. White space and "€" are removed; if the text holds a
// comma, every "." is a thousands separator and the first "," the decimal mark,
// otherwise a "." is the decimal mark. Then an optional "-", digits, optionally "."
// and digits, at least one digit overall. Decimals past the eleventh are cut off,
// not rounded. "1.234,56" → 1234.56, "1.234" → 1.234, "1.5" → 1.5, "12,345" → 12.345.
// Returns nullopt ("no value") for empty or invalid text; never fails otherwise.
std::optional<Decimal> parse_decimal(std::string_view text);

// German display with `places` decimals (clamped to 0–11, default 2), rounded half
// away from zero: "1.234,56", "-0,50", "10,00"; no comma when places is 0.
// A value that rounds to zero carries no sign.
std::string format_decimal(const Decimal& x, int places = 2);

// format_decimal with " €" appended: "5.152,13 €".
std::string format_money(const Decimal& x, int places = 2);

// German display with as many decimals as the value needs (at most 11): "1,085",
// "7", "-0,5". For derivation texts that repeat what the person entered.
std::string format_decimal_short(const Decimal& x);

}  // namespace velkor::decimal
