// Building blocks of the REST query grammar shared by the select, filter, logic-tree
// and order parsers: a byte cursor, names, JSON paths, operators and operand lists.
// Internal to platform/rest; callers use parse_rest_query(). Pure functions.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/result.h"
#include "platform/rest/rest_parser.h"
#include "platform/rest/rest_query.h"

namespace velkor::rest::grammar {

inline constexpr const char* kParseError = "PGRST100";

// A printable, valid UTF-8 excerpt of client input for messages: control characters
// and broken UTF-8 as \xNN, cut after about 120 bytes.
std::string excerpt(std::string_view bytes);

// The reason of a grammar failure; converted to PGRST100 by the caller, which knows
// the parameter. A distinct type so that a Parsed<std::string> cannot mix them up.
struct Detail {
  std::string text;
};

// PGRST100 "failed to parse <what> (<excerpt of input>)" with the detail for the log
// and the client's `details`.
Error parse_error(std::string_view what, std::string_view input, Detail detail);

class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ >= text_.size(); }
  char peek(std::size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }
  bool starts_with(std::string_view s) const { return text_.substr(pos_).starts_with(s); }
  bool eat(char c);
  bool eat(std::string_view s);
  void advance(std::size_t n = 1) { pos_ += n; }
  std::size_t pos() const { return pos_; }
  std::string_view rest() const { return text_.substr(pos_); }
  void skip_spaces();

  // `unexpected "x" at offset 5, expecting ")"` (or `unexpected end of input, …`).
  Detail unexpected(std::string_view expecting) const;

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

template <typename T>
using Parsed = std::variant<T, Detail>;

// A name: `"quoted"` (backslash escapes `\"` and `\\`) or a run of letters, digits,
// `_`, `$`, spaces, bytes of UTF-8 letters and `-` not starting `->`. Surrounding
// spaces are dropped. Empty names, control characters and broken UTF-8 fail.
Parsed<std::string> name(Cursor& c);

// Zero or more `->key` / `->>key` steps; `->>` only last.
Parsed<JsonPath> json_path(Cursor& c);

// An operator with its prefix and modifier, up to and including the dot before the
// operand: `not.`? op (`(any)`|`(all)`|`(config)`)? `.`. Fills negated, op,
// quantifier and fts_config of `filter`.
std::optional<Detail> filter_operator(Cursor& c, Filter& filter);

// True when the cursor stands on something that reads as an operator (`not.`, or an
// operator name followed by `.` or `(`); used to tell relation segments from operators.
bool looks_like_operator(const Cursor& c);

// Interprets the operand of `filter` (already in filter.value): list of `in`, value
// of `is`, items of quantified filters and of array literals, JSON detection.
std::optional<Detail> finish_operand(Filter& filter, const ParseLimits& limits);

// `"…"` with backslash escapes; the cursor stands on the opening quote.
Parsed<std::string> quoted(Cursor& c);

// The parameter parsers, each failing with PGRST100 naming its parameter.
Result<std::vector<SelectItem>> parse_select(std::string_view value, const ParseLimits& limits);
Result<std::vector<OrderTerm>> parse_order(std::string_view value);
// `or=(…)` and friends: the value must be one parenthesised list.
Result<LogicNode> parse_logic_tree(std::string_view value, bool is_and, bool negated, const ParseLimits& limits);

}  // namespace velkor::rest::grammar
