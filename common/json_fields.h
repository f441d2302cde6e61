// Strict reading of required fields from JSON objects (nlohmann-json). A report that
// needs a number never takes a silent 0: a missing, empty or non-numeric field is an
// error naming the field. Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "common/money.h"
#include "common/result.h"

namespace velkor {

using Json = nlohmann::json;

// A finite number, or a text holding one ("12.5" as the database may deliver numerics).
// Errors "field_missing" ("Feld „x“ fehlt."), "field_empty" ("Feld „x“ ist leer."),
// "field_not_numeric" ("Feld „x“ ist keine Zahl: …"). null counts as missing.
Result<double> require_number(const Json& object, std::string_view field);
// A whole number within ±(2^53 − 1); a fraction gives "field_not_integer".
Result<int64_t> require_integer(const Json& object, std::string_view field);
// A cents field: require_integer, then the cents guard with its messages.
Result<Cents> require_cents(const Json& object, std::string_view field);
// A non-empty text. Errors "field_missing", "field_empty", "field_not_text".
Result<std::string> require_text(const Json& object, std::string_view field);

// Optional fields: absent or null gives the fallback; a value of another type is an
// error naming the field: "field_not_boolean" ("Feld „x“ muss wahr oder falsch sein."),
// "field_not_text", "field_not_numeric".
Result<bool> optional_flag(const Json& object, std::string_view field, bool fallback = false);
Result<std::string> optional_string(const Json& object, std::string_view field);
Result<std::optional<double>> optional_number(const Json& object, std::string_view field);

// Parses JSON text with the nesting limit of read_json (json_reader.h): malformed input
// gives "json_malformed" ("Ungültiges JSON."), too deep "json_too_deep".
Result<Json> parse_json(std::string_view text);

}  // namespace velkor
