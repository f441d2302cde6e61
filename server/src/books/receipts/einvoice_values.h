// How the e-invoice reader turns element text into values: amounts to cents (a point
// or a comma is the decimal separator, a third decimal rounds half up away from zero),
// dates to "YYYY-MM-DD" (only days that exist), percentages and quantities to numbers.
// Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velkor::books::receipts {

// Cents of an amount text: whitespace anywhere is dropped, then an optional minus,
// digits, optionally "." or "," and decimals. "12.345" → 1235, "-0,005" → -1,
// "1 234,50" → 123450. Anything else (two separators, letters, empty) is nullopt.
std::optional<int64_t> amount_cents(std::string_view text);

// The same text as an exact decimal with a point ("12,3456" → "12.3456"), or "" when
// it is no amount. Keeps what cents would round away.
std::string exact_decimal(std::string_view text);

// "20260315" or a text beginning with "2026-03-15" → "2026-03-15" when that day
// exists; anything else (also "20261340", "2026-02-30") → nullopt.
std::optional<std::string> date_value(std::string_view text);

// A number with "," read as "."; nullopt when the text is not a plain number.
std::optional<double> number_value(std::string_view text);

// ASCII letters changed in case; other bytes stay.
std::string ascii_upper(std::string_view text);
std::string ascii_lower(std::string_view text);

// Whitespace at both ends removed.
std::string trimmed(std::string_view text);

// Cents as "12.30" / "-0.05", the way findings print amounts.
std::string cents_text(int64_t cents);

// Rate as people write it: 19 → "19", 5.5 → "5.5", 16.0 → "16".
std::string rate_text(double rate);

}  // namespace velkor::books::receipts
