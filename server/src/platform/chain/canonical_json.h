// Canonical JSON: one spelling for one value, so that hashes over JSON columns are
// stable. Objects with keys sorted by their UTF-8 bytes, no white space; strings with
// only ", \ and control characters escaped (\b \f \n \r \t, else \u00xx in lower
// case), every other byte as it is; integers in decimal; other numbers in the
// shortest text that reads back to the same double. Pure function; thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "common/json_fields.h"

namespace velkor::chain {

std::string canonical_json(const Json& value);
// A text as a canonical JSON string literal.
std::string canonical_json_string(std::string_view text);

}  // namespace velkor::chain
