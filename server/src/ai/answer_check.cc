/*
 * Checks a structured model answer in a fixed order. check_answer strips a code fence and parses
 * the text, then rejects any number that is not finite or is an integer outside ±(2^53−1), then
 * validates against a Draft 7 schema with valijson and gathers up to eight errors into one
 * message. check_schema uses the same schema parser only to learn whether a schema is readable.
 * strict_subset rewrites a schema for providers' strict modes and leaves the checks here
 * untouched.
 */
#include "ai/answer_check.h"

#include <cmath>
#include <set>
#include <valijson/adapters/nlohmann_json_adapter.hpp>
#include <valijson/schema.hpp>
#include <valijson/schema_parser.hpp>
#include <valijson/validator.hpp>

#include "common/json_reader.h"

namespace velkor::ai {
namespace {

// This is the largest bound up to which every integer has an exact double, so larger integers
// could silently change value.
constexpr int64_t kSafeInteger = 9007199254740991;  // 2^53 − 1

std::string trim(std::string_view s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  size_t b = s.find_last_not_of(" \t\r\n");
  // For text of only whitespace, a is npos and the result is empty; otherwise b is valid too,
  // since a non-space character exists.
  return a == std::string_view::npos ? "" : std::string(s.substr(a, b - a + 1));
}

// Where the first number outside the safe range sits, or "" when all are fine.
std::string bad_number(const Json& v, const std::string& path) {
  // Floats are bad when infinite or NaN, or when they hold a whole value beyond the safe bound,
  // such as 1e20.
  if (v.is_number_float()) {
    double d = v.get<double>();
    if (!std::isfinite(d)) return path;
    if (std::floor(d) == d && std::fabs(d) > static_cast<double>(kSafeInteger)) return path;
  } else if (v.is_number_unsigned()) {
    if (v.get<uint64_t>() > static_cast<uint64_t>(kSafeInteger)) return path;
  } else if (v.is_number_integer()) {
    int64_t i = v.get<int64_t>();
    // The bounds are symmetric: -9007199254740991 passes, and one less fails.
    if (i > kSafeInteger || i < -kSafeInteger) return path;
  } else if (v.is_object()) {
    // Paths grow like "/posten/2", and the first bad value in iteration order wins.
    for (const auto& [k, item] : v.items())
      if (auto p = bad_number(item, path + "/" + k); !p.empty()) return p;
  } else if (v.is_array()) {
    for (size_t i = 0; i < v.size(); ++i)
      if (auto p = bad_number(v[i], path + "/" + std::to_string(i)); !p.empty()) return p;
  }
  return "";
}

// Numbers too large for a double (1E400) are no JSON anyone can use: nlohmann reads
// them as infinity or refuses them; both end as "not finite".
Result<Json> parse_answer(const std::string& text) {
  auto doc = read_json(text);
  if (!doc) {
    // When the stricter reader refuses, the text is retried with nlohmann's non-throwing parse.
    // That result is kept only if the nesting depth stays within kJsonMaxDepth, and an infinity it
    // produced is caught later by bad_number.
    auto lenient = Json::parse(text, nullptr, false);
    if (!lenient.is_discarded() && json_depth(text) <= kJsonMaxDepth) return lenient;
    // The stricter reader's own detail travels with the error.
    return make_error("schema_invalid", "Die Antwort ist kein gültiges JSON.", doc.error().detail);
  }
  return *doc;
}

bool parse_schema(const Json& schema, valijson::Schema& out, std::string& error) {
  try {
    // valijson signals an unreadable schema only by throwing; the exception text becomes the error
    // detail.
    valijson::SchemaParser parser(valijson::SchemaParser::kDraft7);
    valijson::adapters::NlohmannJsonAdapter adapter(schema);
    parser.populateSchema(adapter, out);
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

}  // namespace

std::string strip_fence(std::string_view text) {
  std::string t = trim(text);
  if (t.starts_with("```")) {
    size_t nl = t.find('\n');
    // An opening fence with no newline after it leaves nothing, so "```json" alone becomes "".
    t = nl == std::string::npos ? "" : t.substr(nl + 1);
    t = trim(t);
    // Only a closing fence at the very end is removed; text after it keeps that fence in place.
    if (t.ends_with("```")) t = trim(std::string_view(t).substr(0, t.size() - 3));
  }
  return t;
}

Status check_schema(const Json& schema) {
  if (!schema.is_object()) return make_error("bad_request", "„schema“ muss ein JSON-Schema (ein Objekt) sein.");
  valijson::Schema parsed;
  std::string error;
  if (!parse_schema(schema, parsed, error))
    return make_error("bad_request", "„schema“ ist kein lesbares JSON-Schema.", error);
  return ok_status();
}

Result<Json> check_answer(std::string_view text, const Json& schema) {
  auto doc = parse_answer(strip_fence(text));
  if (!doc) return doc.error();
  if (auto where = bad_number(*doc, ""); !where.empty())
    return make_error("schema_invalid", "Die Zahl bei „" + (where.empty() ? std::string("/") : where) +
                                            "“ ist keine endliche Zahl im sicheren Bereich (±(2^53−1)).");
  valijson::Schema parsed;
  std::string error;
  // The schema is parsed anew on every call; here an unreadable schema counts as schema_invalid,
  // unlike check_schema's bad_request.
  if (!parse_schema(schema, parsed, error)) return make_error("schema_invalid", "Das Schema ist nicht lesbar.", error);
  valijson::Validator validator;
  valijson::ValidationResults results;
  valijson::adapters::NlohmannJsonAdapter target(*doc);
  if (validator.validate(parsed, target, &results)) return *doc;
  std::string message = "Die Antwort folgt dem Schema nicht:";
  valijson::ValidationResults::Error e;
  int shown = 0;
  // At most eight errors are listed and the rest are dropped; each error's context parts are
  // joined as they come, without a separator.
  while (results.popError(e) && shown < 8) {
    std::string where;
    for (const auto& c : e.context) where += c;
    message += "\n- " + where + ": " + e.description;
    ++shown;
  }
  return make_error("schema_invalid", message);
}

StrictSubset strict_subset(const Json& schema) {
  static const std::set<std::string> kDropped{
      "minimum", "maximum",  "exclusiveMinimum", "exclusiveMaximum", "minLength", "maxLength",   "pattern",
      "format",  "minItems", "maxItems",         "multipleOf",       "default",   "uniqueItems", "$schema"};
  StrictSubset out;
  // walk copies the schema, drops the keywords in kDropped at every object level, and records in
  // out.strict whether every object with properties is closed.
  std::function<Json(const Json&)> walk = [&](const Json& s) -> Json {
    if (!s.is_object()) {
      if (s.is_array()) {
        Json a = Json::array();
        for (const auto& x : s) a.push_back(walk(x));
        return a;
      }
      return s;
    }
    Json o = Json::object();
    for (const auto& [k, v] : s.items()) {
      if (kDropped.contains(k)) continue;
      // Property names are copied as they stand and only their subschemas are walked, so a
      // property literally called "pattern" survives.
      if (k == "properties" && v.is_object()) {
        Json props = Json::object();
        for (const auto& [name, sub] : v.items()) props[name] = walk(sub);
        o[k] = props;
      } else if (k == "enum" || k == "const" || k == "required" || k == "description") {
        o[k] = v;
      } else {
        o[k] = walk(v);
      }
    }
    // Any such object that allows extra members or leaves one optional clears strict for the whole
    // schema, as kSchema's optional "anzahl" does; strict is never set back to true.
    if (o.contains("properties")) {
      if (o.value("additionalProperties", Json(true)) != Json(false)) out.strict = false;
      std::set<std::string> required;
      for (const auto& r : o.value("required", Json::array()))
        if (r.is_string()) required.insert(r.get<std::string>());
      for (const auto& [name, sub] : o["properties"].items())
        if (!required.contains(name)) out.strict = false;
    }
    return o;
  };
  out.schema = walk(schema);
  return out;
}

}  // namespace velkor::ai
