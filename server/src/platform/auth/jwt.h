// JSON Web Tokens signed with HMAC-SHA-256 (the only algorithm accepted). Pure
// functions; thread-safe.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "common/json_fields.h"
#include "common/result.h"

namespace velkor::auth {

std::string sign_hs256(const Json& claims, std::string_view secret);

// Checks header, signature (constant time), `exp` and `nbf` against `now`.
// Errors carry the codes clients know: "PGRST301" (malformed or bad signature),
// "PGRST303" ("JWT expired").
Result<Json> verify_hs256(std::string_view token, std::string_view secret, std::chrono::system_clock::time_point now);

}  // namespace velkor::auth
