// Percent-decoding of URL parts (RFC 3986): "%XX" becomes the byte 0xXX, every other
// byte stays as it is, '+' included (query strings turn '+' into a space first).
// Pure function; thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

namespace velkor::http {

// Returns the decoded bytes (not checked for UTF-8). Error "bad_percent_escape" when a
// '%' is not followed by two hex digits; the message names the offending sequence,
// the detail its offset.
Result<std::string> percent_decode(std::string_view text);

}  // namespace velkor::http
