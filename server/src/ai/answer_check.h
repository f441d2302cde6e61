// Checking a structured answer before anyone relies on it: the code fence removed, the
// JSON parsed, every number finite, integers within ±(2^53−1) and the schema's own
// rules (types, ranges, required members) checked with a JSON-schema validator.
// Grammar-constrained models happily write 3.3E3333; such an answer is invalid, never
// a silent infinity. Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "common/json_fields.h"
#include "common/result.h"

namespace velkor::ai {

// The text without a leading ``` or ```json line and a trailing ```; trimmed.
std::string strip_fence(std::string_view text);

// Is `schema` a JSON schema the validator can read? Error "bad_request" with a German
// message otherwise.
Status check_schema(const Json& schema);

// The answer as JSON when it follows the schema. Error "schema_invalid" whose message
// lists what is wrong (it goes back to the model in the repair turn).
Result<Json> check_answer(std::string_view text, const Json& schema);

// The part of a schema that providers' strict structured-output modes take: ranges,
// lengths, patterns and formats left out (the full schema is still checked here).
// strict is false when an object leaves members optional or open, which strict modes
// refuse.
struct StrictSubset {
  Json schema;
  bool strict = true;
};
StrictSubset strict_subset(const Json& schema);

}  // namespace velkor::ai
