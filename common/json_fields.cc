/*
 * Reads single fields out of JSON objects with strict typing. present() resolves a field and
 * treats a non-object, an absent key or null as missing. require_number builds on it and feeds the
 * integer and cents readers. Optional readers return a fallback for absent or null fields but
 * still reject a wrong type. Each error carries a code, a German message naming the field in „…“
 * quotes, and the bare field name.
 */
#include "common/json_fields.h"

#include <charconv>
#include <cmath>

#include "common/js_number.h"
#include "common/json_reader.h"

namespace velkor {
namespace {

std::string quoted(std::string_view field) { return "„" + std::string(field) + "“"; }

Error missing(std::string_view field) {
  return make_error("field_missing", "Feld " + quoted(field) + " fehlt.", std::string(field));
}

// Returns a pointer into object, valid only while object is alive and unchanged.
Result<const Json*> present(const Json& object, std::string_view field) {
  if (!object.is_object()) return missing(field);
  auto it = object.find(field);
  if (it == object.end() || it->is_null()) return missing(field);
  return &*it;
}

}  // namespace

Result<double> require_number(const Json& object, std::string_view field) {
  auto value = present(object, field);
  if (!value) return value.error();
  const Json& v = **value;
  if (v.is_number()) {
    double d = v.get<double>();
    if (std::isfinite(d)) return d;
  } else if (v.is_string()) {
    const std::string& s = v.get_ref<const std::string&>();
    // Text of only spaces and tabs counts as empty, so "" and "  " give field_empty rather than
    // field_not_numeric.
    if (s.find_first_not_of(" \t") == std::string::npos)
      return make_error("field_empty", "Feld " + quoted(field) + " ist leer.", std::string(field));
    double d = 0;
    // from_chars skips no whitespace and accepts no leading '+', and the whole text must be
    // consumed. So "7.25" passes, while " 7.25", "7.25 " and "+1" fail. "inf" parses but is
    // rejected as not finite.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
    if (ec == std::errc() && end == s.data() + s.size() && std::isfinite(d)) return d;
  }
  // Text is shown as it is, and other values as JSON, so a boolean shows as true.
  std::string shown = v.is_string() ? v.get<std::string>() : v.dump();
  return make_error("field_not_numeric", "Feld " + quoted(field) + " ist keine Zahl: " + shown, std::string(field));
}

Result<int64_t> require_integer(const Json& object, std::string_view field) {
  auto number = require_number(object, field);
  if (!number) return number.error();
  double d = *number;
  if (std::trunc(d) != d)
    return make_error("field_not_integer", "Feld " + quoted(field) + " ist keine ganze Zahl: " + js_number_to_string(d),
                      std::string(field));
  // The bound is kMaxSafeCents. The fraction check comes first, so 12.5 reports "keine ganze Zahl"
  // whatever its size.
  if (std::fabs(d) > static_cast<double>(kMaxSafeCents))
    return make_error("field_out_of_range",
                      "Feld " + quoted(field) + " liegt außerhalb des sicheren Bereichs: " + js_number_to_string(d),
                      std::string(field));
  return static_cast<int64_t>(d);
}

// The raw number, fraction included, goes straight to guard_cents, so its messages, not
// require_integer's, describe a bad cents value.
Result<Cents> require_cents(const Json& object, std::string_view field) {
  auto number = require_number(object, field);
  if (!number) return number.error();
  return guard_cents(*number);
}

Result<std::string> require_text(const Json& object, std::string_view field) {
  auto value = present(object, field);
  if (!value) return value.error();
  if (!(*value)->is_string())
    return make_error("field_not_text", "Feld " + quoted(field) + " ist kein Text.", std::string(field));
  const std::string& s = (*value)->get_ref<const std::string&>();
  if (s.empty()) return make_error("field_empty", "Feld " + quoted(field) + " ist leer.", std::string(field));
  return s;
}

Result<bool> optional_flag(const Json& object, std::string_view field, bool fallback) {
  // A body that is not an object has none of the fields, so the fallback applies.
  if (!object.is_object()) return fallback;
  auto it = object.find(field);
  if (it == object.end() || it->is_null()) return fallback;
  if (!it->is_boolean())
    return make_error("field_not_boolean", "Feld " + quoted(field) + " muss wahr oder falsch sein.",
                      std::string(field));
  return it->get<bool>();
}

Result<std::string> optional_string(const Json& object, std::string_view field) {
  if (!object.is_object()) return std::string();
  auto it = object.find(field);
  if (it == object.end() || it->is_null()) return std::string();
  if (!it->is_string())
    return make_error("field_not_text", "Feld " + quoted(field) + " ist kein Text.", std::string(field));
  return it->get<std::string>();
}

// Absence and null are decided here. Any present value then goes through require_number, so an
// empty or non-numeric text is an error, not an empty optional.
Result<std::optional<double>> optional_number(const Json& object, std::string_view field) {
  if (!object.is_object() || !object.contains(field) || object.at(std::string(field)).is_null())
    return std::optional<double>();
  auto n = require_number(object, field);
  if (!n) return n.error();
  return std::optional<double>(*n);
}

// Uses read_json's default depth limit.
Result<Json> parse_json(std::string_view text) { return read_json(text); }

}  // namespace velkor
