// Decimal columns of the document tables (quantity, discount, tax rate) as the
// database hands them over: plain text with a decimal point ("1.5", "19.00", SQLite's
// "1.0e-05"). Read exactly into the fixed-point Decimal and written back in one
// canonical spelling, so a stored "19.00" and a typed 19 compare and hash alike.
// Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "common/decimal/decimal.h"
#include "common/result.h"

namespace velkor::sales::documents::engine {

using decimal::Decimal;

// Optional "-" or "+", digits, optionally "." and digits, optionally an exponent
// ("e-5"); no blanks, no grouping, no comma. More than eleven decimals are refused,
// not cut. Error "number_invalid": "⟨field⟩ ist keine gültige Zahl: „⟨text⟩“".
Result<Decimal> parse_number_text(std::string_view text, std::string_view field);

// Canonical spelling: no exponent, "." as decimal mark, no trailing zeros after it,
// no trailing ".", "0" for zero, "-" only for negative values ("19", "5.5", "-0.25").
std::string number_text(const Decimal& value);

}  // namespace velkor::sales::documents::engine
