// The one way the server reads JSON from outside: request bodies, stored JSON columns,
// live-feed frames, provider answers. Nesting is limited before the text is parsed, so
// no input can drive a recursive walk (dump, copy, compare) off the stack; 64 levels is
// far above anything the interface sends. Pure functions; thread-safe.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "common/result.h"

namespace velkor {

inline constexpr int kJsonMaxDepth = 64;

// The deepest nesting of arrays and objects in `text`, counted without parsing; the
// count stops once it passes `stop_after`. Brackets inside strings do not count.
// Malformed text gives a depth all the same; parsing it fails afterwards.
int json_depth(std::string_view text, int stop_after = kJsonMaxDepth);

// Parses JSON text. Errors: "json_too_deep" ("Die Anfrage ist zu tief verschachtelt
// (höchstens 64 Ebenen).") and "json_malformed" ("Ungültiges JSON.").
Result<nlohmann::json> read_json(std::string_view text, int max_depth = kJsonMaxDepth);
Result<nlohmann::ordered_json> read_ordered_json(std::string_view text, int max_depth = kJsonMaxDepth);

// For readers that treat a bad value as absent: the parsed value, or a discarded one
// (`is_discarded()`) when the text is malformed or too deep.
nlohmann::json read_json_or_discarded(std::string_view text, int max_depth = kJsonMaxDepth);

}  // namespace velkor
