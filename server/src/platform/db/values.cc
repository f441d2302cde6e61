/*
 * Converts a query cell to text, optional text, an integer or JSON, and joins row locators into
 * one JSON array. optional_text and json_of build on text_of, so a cell's text form is decided in
 * one place.
 */
#include "platform/db/values.h"

#include <charconv>

#include "common/json_reader.h"

namespace velkor::db {

std::string text_of(const Value& v) {
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  if (auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
  if (auto* d = std::get_if<double>(&v)) {
    char buf[64];
    // to_chars with no format gives the shortest text that reads back to the same double, e.g. 1.5
    // as "1.5".
    auto r = std::to_chars(buf, buf + sizeof buf, *d);
    return std::string(buf, r.ptr);
  }
  return {};
}

std::optional<std::string> optional_text(const Value& v) {
  if (std::holds_alternative<std::nullptr_t>(v)) return std::nullopt;
  return text_of(v);
}

int64_t int_of(const Value& v) {
  if (auto* i = std::get_if<int64_t>(&v)) return *i;
  if (auto* d = std::get_if<double>(&v)) return static_cast<int64_t>(*d);
  if (auto* s = std::get_if<std::string>(&v)) {
    int64_t out = 0;
    // from_chars leaves out at 0 when the text starts with no digit or is out of range; "42" gives
    // 42.
    std::from_chars(s->data(), s->data() + s->size(), out);
    return out;
  }
  return 0;
}

Json json_of(const Value& v, Json fallback) {
  auto t = optional_text(v);
  if (!t) return fallback;
  Json j = read_json_or_discarded(*t);
  return j.is_discarded() ? fallback : j;
}

std::string locator_list(const std::vector<Value>& ids) {
  Json list = Json::array();
  for (const auto& v : ids) {
    // Integers go in as JSON numbers and everything else as strings, so ids {7, "a"} give [7,"a"].
    // A null id becomes "" through text_of.
    if (auto* i = std::get_if<int64_t>(&v))
      list.push_back(*i);
    else
      list.push_back(text_of(v));
  }
  return list.dump();
}

}  // namespace velkor::db
