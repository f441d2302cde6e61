// Reading the cells of query results (db::Value) as procedures need them. The engines
// differ in what a cell holds (PostgreSQL's bigint may come back as text, SQLite's as
// an integer), so readers accept every form. Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/json_fields.h"
#include "platform/db/database.h"

namespace velkor::db {

// The cell as text: numbers in their shortest decimal spelling, "" for null.
std::string text_of(const Value& v);
// nullopt for null, else text_of.
std::optional<std::string> optional_text(const Value& v);
// The cell as an integer: text read as decimal digits, doubles cut, 0 for null or other text.
int64_t int_of(const Value& v);
// A JSON column's value; `fallback` for null or text that is no JSON.
Json json_of(const Value& v, Json fallback = Json::object());
// Row locators (a write's rowids) as one JSON array to bind: integers in one engine,
// texts in the other.
std::string locator_list(const std::vector<Value>& ids);

}  // namespace velkor::db
