/*
 * Parses the pieces of the query-string grammar: readers for quoted text, names, JSON paths and
 * filter operators consume from a shared Cursor and return their value or a Detail naming the
 * problem and its offset. filter_operator stops just past the dot before the value; finish_operand
 * then works on the stored operand alone, turning it into an in list, an is keyword or a braced
 * list. Names and error excerpts are checked as UTF-8, and parse_error wraps a Detail with a
 * bounded, escaped excerpt of the input.
 */
#include "platform/rest/rest_grammar.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace velkor::rest::grammar {
namespace {

struct CodePoint {
  std::size_t length = 0;  // 0: not valid UTF-8
  std::uint32_t value = 0;
};

// s must be non-empty, since s[0] is read unchecked. Rejects stray continuation bytes, leads above
// F7, truncated sequences, overlong forms, values beyond U+10FFFF and surrogates; e.g. C3 A9 gives
// 3<<6 | 0x29 = U+00E9 with length 2, while C0 80 is overlong and gives length 0.
CodePoint decode_utf8(std::string_view s) {
  const auto lead = static_cast<unsigned char>(s[0]);
  if (lead < 0x80) return {1, lead};
  std::size_t n = 0;
  std::uint32_t cp = 0;
  if ((lead & 0xE0) == 0xC0) {
    n = 2, cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    n = 3, cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    n = 4, cp = lead & 0x07;
  } else {
    return {};
  }
  if (s.size() < n) return {};
  for (std::size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[k]);
    if ((b & 0xC0) != 0x80) return {};
    cp = (cp << 6) | (b & 0x3F);
  }
  const bool overlong = (n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {};
  return {n, cp};
}

bool is_control(std::uint32_t cp) { return cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0); }

std::string hex_byte(unsigned char b) {
  std::array<char, 5> buf{};
  std::snprintf(buf.data(), buf.size(), "\\x%02X", b);
  return buf.data();
}

// Space counts, so unquoted names may hold inner spaces; name() trims the trailing ones and treats
// - separately.
bool is_name_byte(char ch) {
  const auto b = static_cast<unsigned char>(ch);
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_' || b == '$' || b == ' ';
}

std::optional<FilterOp> find_op(std::string_view word) {
  for (int i = 0; i <= static_cast<int>(FilterOp::Wfts); ++i) {
    const auto op = static_cast<FilterOp>(i);
    if (filter_op_name(op) == word) return op;
  }
  return std::nullopt;
}

bool is_text_search(FilterOp op) {
  return op == FilterOp::Fts || op == FilterOp::Plfts || op == FilterOp::Phfts || op == FilterOp::Wfts;
}

bool is_quantifiable(FilterOp op) {
  switch (op) {
    case FilterOp::Eq:
    case FilterOp::Gt:
    case FilterOp::Gte:
    case FilterOp::Lt:
    case FilterOp::Lte:
    case FilterOp::Like:
    case FilterOp::Ilike:
    case FilterOp::Match:
    case FilterOp::Imatch:
      return true;
    default:
      return false;
  }
}

std::string_view lower_word(const Cursor& c) {
  std::size_t n = 0;
  while (c.peek(n) >= 'a' && c.peek(n) <= 'z') ++n;
  return c.rest().substr(0, n);
}

std::string lowercase(std::string_view s) {
  std::string out(s);
  for (char& ch : out) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return out;
}

// `(a,"b,c")` of in.(…); quoted items may hold `,` and `)`, unquoted ones anything else.
Parsed<std::vector<std::string>> in_list(std::string_view text, const ParseLimits& limits) {
  Cursor c(text);
  if (!c.eat('(')) return c.unexpected("\"(\" opening the in list");
  std::vector<std::string> items;
  if (!c.eat(')')) {
    while (true) {
      // The limit is checked before each item, so exactly max_list_items items pass and one more
      // fails.
      if (items.size() == limits.max_list_items) {
        return Detail{"in list has more than " + std::to_string(limits.max_list_items) + " items"};
      }
      if (c.peek() == '"') {
        auto item = quoted(c);
        if (auto* d = std::get_if<Detail>(&item)) return *d;
        items.push_back(std::get<std::string>(std::move(item)));
      } else {
        // Unquoted items keep their spaces and may be empty: (a,,b) yields a, an empty item and b.
        std::string item;
        while (!c.at_end() && c.peek() != ',' && c.peek() != ')') item += c.peek(), c.advance();
        items.push_back(std::move(item));
      }
      if (c.eat(')')) break;
      if (!c.eat(',')) return c.unexpected("\",\" or \")\"");
    }
  }
  if (!c.at_end()) return c.unexpected("end of the value after the in list");
  return items;
}

// A one-dimensional array literal `{a, "b c", d}`. nullopt when the text is none
// (nested, malformed); `too_many` when it holds more than the limit.
std::optional<std::vector<std::string>> array_literal(std::string_view text, std::size_t max_items, bool& too_many) {
  Cursor c(text);
  if (!c.eat('{')) return std::nullopt;
  std::vector<std::string> items;
  c.skip_spaces();
  if (c.eat('}')) return c.at_end() ? std::optional(items) : std::nullopt;
  while (true) {
    // With max_items 2, {a,b} passes because the loop breaks at } before this check, while {a,b,c}
    // sets too_many.
    if (items.size() == max_items) {
      too_many = true;
      return std::nullopt;
    }
    c.skip_spaces();
    std::string item;
    // Inside quotes a backslash escapes any character; the closing quote is consumed after the
    // loop.
    if (c.eat('"')) {
      while (c.peek() != '"') {
        if (c.at_end()) return std::nullopt;
        if (c.peek() == '\\') c.advance();  // array literals escape any character
        if (c.at_end()) return std::nullopt;
        item += c.peek(), c.advance();
      }
      c.advance();
    } else {
      // Unquoted items may not contain { or ", so nested arrays are refused; they are
      // right-trimmed and must not be empty, so {a,} fails.
      while (!c.at_end() && c.peek() != ',' && c.peek() != '}') {
        if (c.peek() == '{' || c.peek() == '"') return std::nullopt;
        item += c.peek(), c.advance();
      }
      while (!item.empty() && item.back() == ' ') item.pop_back();
      if (item.empty()) return std::nullopt;
    }
    items.push_back(std::move(item));
    c.skip_spaces();
    if (c.eat('}')) break;
    if (!c.eat(',')) return std::nullopt;
  }
  return c.at_end() ? std::optional(items) : std::nullopt;
}

}  // namespace

// Valid non-control characters are copied whole; an invalid or control byte becomes \xNN and
// decoding resumes at the next byte, so U+0085 (C2 85) prints as \xC2\x85. The cap is tested
// before each step, so output may pass 120 bytes by one character or escape.
std::string excerpt(std::string_view bytes) {
  constexpr std::size_t kMax = 120;
  std::string out;
  std::size_t i = 0;
  while (i < bytes.size() && out.size() < kMax) {
    const CodePoint cp = decode_utf8(bytes.substr(i));
    if (cp.length == 0 || is_control(cp.value)) {
      out += hex_byte(static_cast<unsigned char>(bytes[i]));
      i += 1;
    } else {
      out.append(bytes.substr(i, cp.length));
      i += cp.length;
    }
  }
  if (i < bytes.size()) out += "…";
  return out;
}

Error parse_error(std::string_view what, std::string_view input, Detail detail) {
  return make_error(kParseError, "failed to parse " + std::string(what) + " (" + excerpt(input) + ")",
                    std::move(detail.text));
}

bool Cursor::eat(char c) {
  if (peek() != c || at_end()) return false;
  ++pos_;
  return true;
}

bool Cursor::eat(std::string_view s) {
  if (!starts_with(s)) return false;
  pos_ += s.size();
  return true;
}

void Cursor::skip_spaces() {
  while (!at_end() && peek() == ' ') ++pos_;
}

Detail Cursor::unexpected(std::string_view expecting) const {
  std::string what = "end of input";
  if (!at_end()) {
    // Reports the whole UTF-8 character at the cursor, or one byte when it is invalid, so a
    // multi-byte character is never cut in half.
    const std::size_t n = std::max<std::size_t>(decode_utf8(rest()).length, 1);
    what = "\"" + excerpt(text_.substr(pos_, n)) + "\" at offset " + std::to_string(pos_);
  }
  return Detail{"unexpected " + what + ", expecting " + std::string(expecting)};
}

Parsed<std::string> quoted(Cursor& c) {
  c.eat('"');
  std::string out;
  while (true) {
    if (c.at_end()) return Detail{"unterminated quoted text"};
    const char ch = c.peek();
    c.advance();
    if (ch == '"') return out;
    if (ch == '\\' && (c.peek() == '"' || c.peek() == '\\')) {
      out += c.peek();
      c.advance();
      continue;
    }
    out += ch;
  }
}

// Quoted names may hold any non-control UTF-8 and must not be empty. Unquoted names take ASCII
// letters, digits, _, $, spaces, a - that does not start ->, and non-control UTF-8 characters,
// stopping at any other ASCII byte. E.g. total amount ->x reads as total amount, leaving the
// cursor on ->x.
Parsed<std::string> name(Cursor& c) {
  c.skip_spaces();
  std::string out;
  if (c.peek() == '"') {
    auto q = quoted(c);
    if (auto* d = std::get_if<Detail>(&q)) return *d;
    out = std::get<std::string>(std::move(q));
    if (out.empty()) return Detail{"empty name \"\""};
    for (std::size_t i = 0; i < out.size();) {
      const CodePoint cp = decode_utf8(std::string_view(out).substr(i));
      if (cp.length == 0) return Detail{"name is not valid UTF-8"};
      if (is_control(cp.value))
        return Detail{"control character " + hex_byte(static_cast<unsigned char>(out[i])) + " in name"};
      i += cp.length;
    }
  } else {
    while (!c.at_end()) {
      const char ch = c.peek();
      if (is_name_byte(ch) || (ch == '-' && c.peek(1) != '>')) {
        out += ch;
        c.advance();
        continue;
      }
      const auto b = static_cast<unsigned char>(ch);
      if (b < 0x20 || b == 0x7F) return Detail{"control character " + hex_byte(b) + " in name"};
      if (b < 0x80) break;
      const CodePoint cp = decode_utf8(c.rest());
      if (cp.length == 0) return Detail{"name is not valid UTF-8 at offset " + std::to_string(c.pos())};
      if (is_control(cp.value)) return Detail{"control character " + hex_byte(b) + " in name"};
      out.append(c.rest().substr(0, cp.length));
      c.advance(cp.length);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
  }
  // An unquoted name of no bytes, as when the cursor sits on . or a comma, is reported as an
  // unexpected character.
  if (out.empty()) return c.unexpected("a name");
  c.skip_spaces();
  return out;
}

Parsed<JsonPath> json_path(Cursor& c) {
  JsonPath path;
  while (c.starts_with("->")) {
    if (path.last_is_text) return Detail{"\"->>\" must be the last step of a JSON path"};
    // ->> is tried first so the longer token wins; when it fails, eat("->") succeeds because
    // starts_with held, so the flag is true only for ->>. Steps ->a->>b give keys a,b ending as
    // text; ->>a->b is refused.
    path.last_is_text = c.eat("->>") || !c.eat("->");
    auto key = name(c);
    if (auto* d = std::get_if<Detail>(&key)) return *d;
    path.keys.push_back(std::get<std::string>(std::move(key)));
  }
  return path;
}

// True for not. or a known operator name followed by . or (; eq.5 and in.(1) qualify, while
// equal.5 and a bare eq do not.
bool looks_like_operator(const Cursor& c) {
  if (c.starts_with("not.")) return true;
  const std::string_view word = lower_word(c);
  const char next = c.peek(word.size());
  return find_op(word).has_value() && (next == '.' || next == '(');
}

// Consumes an optional not., the operator, an optional (modifier) and the dot, leaving the cursor
// on the value. any or all apply only to eq, gt, gte, lt, lte, like, ilike, match and imatch, and
// a config of ASCII letters, digits and _ only to the text-search operators; anything else,
// including (), is refused. E.g. fts(english).cat sets fts_config to english.
std::optional<Detail> filter_operator(Cursor& c, Filter& filter) {
  filter.negated = c.eat("not.");
  const std::string_view word = lower_word(c);
  const auto op = find_op(word);
  if (!op) {
    return word.empty() ? c.unexpected("an operator") : Detail{"unknown operator \"" + std::string(word) + "\""};
  }
  c.advance(word.size());
  filter.op = *op;
  if (c.eat('(')) {
    std::string inner;
    while (!c.at_end() && c.peek() != ')') inner += c.peek(), c.advance();
    if (!c.eat(')')) return c.unexpected("\")\" closing the operator modifier");
    if (is_quantifiable(*op) && (inner == "any" || inner == "all")) {
      filter.quantifier = inner == "any" ? Quantifier::Any : Quantifier::All;
    } else if (is_text_search(*op) && !inner.empty() &&
               inner.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") ==
                   std::string::npos) {
      filter.fts_config = inner;
    } else {
      return Detail{"operator \"" + std::string(word) + "\" does not take \"(" + excerpt(inner) + ")\""};
    }
  }
  if (!c.eat('.')) return c.unexpected("\".\" before the value");
  return std::nullopt;
}

// in must parse as an in list, is as one of four keywords in any case, and quantified operators
// need a braced list. cs, cd and ov keep the raw value, add a list when it parses as one, and set
// value_is_json when it starts with { or [ and is valid JSON: cs.{a,b} gets a list only, cs.[1,2]
// JSON only, cs.{} both.
std::optional<Detail> finish_operand(Filter& filter, const ParseLimits& limits) {
  if (filter.op == FilterOp::In) {
    auto items = in_list(filter.value, limits);
    if (auto* d = std::get_if<Detail>(&items)) return *d;
    filter.list = std::get<std::vector<std::string>>(std::move(items));
    filter.has_list = true;
    return std::nullopt;
  }
  if (filter.op == FilterOp::Is) {
    const std::string word = lowercase(filter.value);
    if (word == "null")
      filter.is_value = IsValue::Null;
    else if (word == "true")
      filter.is_value = IsValue::True;
    else if (word == "false")
      filter.is_value = IsValue::False;
    else if (word == "unknown")
      filter.is_value = IsValue::Unknown;
    else
      return Detail{"\"is\" takes null, true, false or unknown"};
    return std::nullopt;
  }
  const bool containment = filter.op == FilterOp::Cs || filter.op == FilterOp::Cd || filter.op == FilterOp::Ov;
  if (filter.quantifier == Quantifier::None && !containment) return std::nullopt;
  bool too_many = false;
  auto items = array_literal(filter.value, limits.max_list_items, too_many);
  if (too_many) return Detail{"list has more than " + std::to_string(limits.max_list_items) + " items"};
  if (items) {
    filter.list = std::move(*items);
    filter.has_list = true;
  } else if (filter.quantifier != Quantifier::None) {
    return Detail{"quantified operators take a list in braces: {a,b}"};
  }
  if (containment && !filter.value.empty() && (filter.value[0] == '{' || filter.value[0] == '[')) {
    filter.value_is_json = nlohmann::json::accept(filter.value);
  }
  return std::nullopt;
}

}  // namespace velkor::rest::grammar

namespace velkor::rest {

// Indexed by the enumerator's numeric value, so the names must follow FilterOp's order; the
// static_assert ties the table length to Wfts + 1, the same range find_op scans.
std::string_view filter_op_name(FilterOp op) {
  constexpr std::array<std::string_view, 25> kNames{
      "eq", "neq", "gt", "gte", "lt", "lte", "like", "ilike", "match", "imatch", "in",    "is",  "isdistinct",
      "cs", "cd",  "ov", "sl",  "sr", "nxl", "nxr",  "adj",   "fts",   "plfts",  "phfts", "wfts"};
  static_assert(kNames.size() == static_cast<std::size_t>(FilterOp::Wfts) + 1);
  return kNames[static_cast<std::size_t>(op)];
}

}  // namespace velkor::rest
