// The rules that turn a proposed area profile into rows: keys from labels, number
// patterns that always count and carry the year, the built-in kinds no profile may
// create, and the necessity of checklist steps. Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace velkor::ai {

// Lower case, umlauts spelled out, runs of other characters one "_", no "_" at either
// end, "x" before a leading digit, at most 39 characters.
std::string derive_key(std::string_view label);

// invoice, quote, credit_note, cancellation, order_confirmation, delivery_note.
bool is_builtin_kind(std::string_view key);

// The pattern when it has a counter of three to five N in braces and a year token
// ({YYYY} or {YY}); else the key's first two letters upper-cased and "-{YYYY}-{NNNN}".
// A range without a year would restart nothing and collide in January.
std::string number_pattern_or_fallback(std::string_view pattern, std::string_view key);

// "muss" and anything unknown → "must", "sollte" → "should", "koennte" → "could".
std::string necessity(std::string_view wichtigkeit);

}  // namespace velkor::ai

#include "common/json_fields.h"

namespace velkor::ai {

// The profile schema (common/cases/bereich_profil_schema.json, compiled in): what the
// model is asked for and what bereich_profil_anwenden accepts.
const Json& profile_schema();

}  // namespace velkor::ai
