// Text of a double exactly as JavaScript's Number.prototype.toString (radix 10)
// writes it: shortest round-trip digits, fixed notation for 1e-7 <= |x| < 1e21,
// exponent notation ("1e+21", "1.5e-7") outside. Pure function; thread-safe.
#pragma once

#include <string>

namespace velkor {

// "NaN", "Infinity", "-Infinity" for the special values; -0 gives "0".
std::string js_number_to_string(double value);

}  // namespace velkor
