/*
 * Parses JSON text in two steps. A cheap scan counts bracket nesting first, so over-deep input is
 * refused before nlohmann's parser sees it. Then the parse runs without exceptions. The plain and
 * ordered readers share one template; the discarded-value variant skips the error types.
 */
#include "common/json_reader.h"

#include <string>

namespace velkor {

// Returns the deepest nesting of [ and {, ignoring brackets inside strings and escaped quotes.
// Once the depth exceeds stop_after, the scan returns early. For "[[1]]" with stop_after 1, it
// returns 2 at the second '['. The scan does not check syntax; a later parse does that.
int json_depth(std::string_view text, int stop_after) {
  int depth = 0, deepest = 0;
  bool in_string = false, escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '[':
      case '{':
        if (++depth > deepest) deepest = depth;
        if (deepest > stop_after) return deepest;
        break;
      case ']':
      case '}':
        // Stray closing brackets cannot push the depth below zero, so "]]][" still counts as depth
        // 1.
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return deepest;
}

namespace {

Error too_deep(int max_depth) {
  return make_error("json_too_deep",
                    "Die Anfrage ist zu tief verschachtelt (höchstens " + std::to_string(max_depth) + " Ebenen).",
                    "JSON nesting over " + std::to_string(max_depth));
}

template <typename J>
Result<J> read(std::string_view text, int max_depth) {
  // The depth check runs first, so deep input reports json_too_deep even when it is also
  // malformed.
  if (json_depth(text, max_depth) > max_depth) return too_deep(max_depth);
  // With exceptions off, a parse error gives a discarded value, which the next line turns into
  // json_malformed.
  J j = J::parse(text, nullptr, false);
  if (j.is_discarded()) return make_error("json_malformed", "Ungültiges JSON.", "parse error");
  return j;
}

}  // namespace

Result<nlohmann::json> read_json(std::string_view text, int max_depth) { return read<nlohmann::json>(text, max_depth); }

Result<nlohmann::ordered_json> read_ordered_json(std::string_view text, int max_depth) {
  return read<nlohmann::ordered_json>(text, max_depth);
}

nlohmann::json read_json_or_discarded(std::string_view text, int max_depth) {
  if (json_depth(text, max_depth) > max_depth) return nlohmann::json(nlohmann::json::value_t::discarded);
  return nlohmann::json::parse(text, nullptr, false);
}

}  // namespace velkor
