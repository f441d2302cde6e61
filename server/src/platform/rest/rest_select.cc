// The select= grammar: `*`, columns with alias, JSON path and cast, aggregates, and
// embedded relations with hints, join type, spread and their own item lists.
#include <cctype>

#include "platform/rest/rest_grammar.h"

namespace velkor::rest::grammar {
namespace {

// Whitespace outside double quotes carries no meaning; the client library strips it
// before sending already. Inside quotes `\"` and `\\` are escapes, as in names.
std::string strip_whitespace(std::string_view text) {
  // Copies the text while tracking whether it is inside double quotes, dropping the six ASCII
  // whitespace characters only outside them; for example `a, b:"x y"` becomes `a,b:"x y"`.
  std::string out;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (!quoted && (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v')) continue;
    // An escaped pair is copied whole and skipped, so `\"` inside quotes does not flip `quoted`
    // and end the quoted span early.
    if (quoted && ch == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
      out += ch;
      out += text[++i];
      continue;
    }
    if (ch == '"') quoted = !quoted;
    out += ch;
  }
  return out;
}

// Exact, case-sensitive match on the five lowercase names; any other word, including an empty one,
// yields nullopt.
std::optional<Aggregate> find_aggregate(std::string_view word) {
  if (word == "count") return Aggregate::Count;
  if (word == "sum") return Aggregate::Sum;
  if (word == "avg") return Aggregate::Avg;
  if (word == "min") return Aggregate::Min;
  if (word == "max") return Aggregate::Max;
  return std::nullopt;
}

// Single-pass recursive descent over one Cursor: list() calls parse_item(), which branches into
// column() or embed(), and embed() calls list() again for its children. count_ is shared by every
// level, so max_select_items caps the total number of items in the whole tree, not the number per
// list.
class SelectParser {
 public:
  SelectParser(std::string_view text, const ParseLimits& limits) : c_(text), limits_(limits) {}

  Parsed<std::vector<SelectItem>> run() {
    std::vector<SelectItem> items;
    // An empty value gives an empty item list, not a Star item.
    if (c_.at_end()) return items;  // `select=`: rows without columns
    if (auto d = list(items, 0)) return *d;
    // list() stops at the first character that is not a comma, so leftover text at the top level,
    // such as the `)` in `a)`, is reported here.
    if (!c_.at_end()) return c_.unexpected("\",\" or the end of select");
    return items;
  }

 private:
  // Items separated by commas; stops before anything else.
  std::optional<Detail> list(std::vector<SelectItem>& out, std::size_t depth) {
    while (true) {
      if (++count_ > limits_.max_select_items) {
        return Detail{"more than " + std::to_string(limits_.max_select_items) + " select items"};
      }
      SelectItem item;
      if (auto d = parse_item(item, depth)) return d;
      out.push_back(std::move(item));
      if (!c_.eat(',')) return std::nullopt;
    }
  }

  std::optional<Detail> parse_item(SelectItem& item, std::size_t depth) {
    // `...` is checked first; a spread item never becomes Star, must name a relation, and may not
    // carry an alias.
    item.spread = c_.eat("...");
    if (!item.spread && c_.eat('*')) {
      item.kind = SelectItem::Kind::Star;
      return std::nullopt;
    }
    auto first = name(c_);
    if (auto* d = std::get_if<Detail>(&first)) return *d;
    item.name = std::get<std::string>(std::move(first));
    // A single colon separates alias and name, while `::` starts a cast; `n:name` gives alias "n"
    // and name "name", but `name::text` is left for column().
    if (c_.peek() == ':' && c_.peek(1) != ':') {
      if (item.spread) return Detail{"a spread relation takes no alias"};
      c_.advance();
      item.alias = std::move(item.name);
      auto second = name(c_);
      if (auto* d = std::get_if<Detail>(&second)) return *d;
      item.name = std::get<std::string>(std::move(second));
    }
    // Top-level `count()` or `total:count()` is a row count with no argument column; a cast may
    // follow, as in `count()::int`.
    if (!item.spread && item.name == "count" && c_.eat("()")) {
      item.kind = SelectItem::Kind::Aggregate;
      item.aggregate = Aggregate::Count;
      item.name.clear();
      return c_.eat("::") ? type_name(item.cast) : std::nullopt;
    }
    // A `!` or `(` after the name means an embedded relation; a spread item reaching the next line
    // had neither.
    if (c_.peek() == '!' || c_.peek() == '(') return embed(item, depth);
    if (item.spread) return c_.unexpected("\"(\" after a spread relation");
    return column(item, depth);
  }

  std::optional<Detail> column(SelectItem& item, std::size_t depth) {
    auto path = json_path(c_);
    if (auto* d = std::get_if<Detail>(&path)) return *d;
    item.json = std::get<JsonPath>(std::move(path));
    // This cast applies to the value. If an aggregate follows, it is moved to arg_cast:
    // `amount::int.avg()::text` gives arg_cast "int" and cast "text".
    if (c_.eat("::")) {
      if (auto d = type_name(item.cast)) return d;
    }
    if (c_.eat('.')) {
      std::string word;
      while (std::isalpha(static_cast<unsigned char>(c_.peek()))) word += c_.peek(), c_.advance();
      const auto aggregate = find_aggregate(word);
      if (!aggregate) return Detail{"unknown aggregate \"" + excerpt(word) + "\""};
      if (!c_.eat("()")) return c_.unexpected("\"()\" after the aggregate");
      item.kind = SelectItem::Kind::Aggregate;
      item.aggregate = *aggregate;
      item.arg_cast = std::move(item.cast);
      item.cast.clear();
      if (c_.eat("::")) return type_name(item.cast);
      return std::nullopt;
    }
    // Inside an embed, a bare `count` is the number of related rows: `contacts(count)`.
    if (depth > 0 && item.name == "count" && item.json.empty() && item.cast.empty()) {
      item.kind = SelectItem::Kind::Aggregate;
      item.aggregate = Aggregate::Count;
      item.name.clear();
      return std::nullopt;
    }
    item.kind = SelectItem::Kind::Column;
    return std::nullopt;
  }

  std::optional<Detail> embed(SelectItem& item, std::size_t depth) {
    item.kind = SelectItem::Kind::Embed;
    // Each `!word` is either a join type or a hint, in any order, at most one of each:
    // `c!fk!inner(...)` and `c!inner!fk(...)` parse alike.
    while (c_.eat('!')) {
      auto word = name(c_);
      if (auto* d = std::get_if<Detail>(&word)) return *d;
      std::string& hint = std::get<std::string>(word);
      if (hint == "inner" || hint == "left") {
        if (item.join != JoinType::Default) return Detail{"two join types for one relation"};
        item.join = hint == "inner" ? JoinType::Inner : JoinType::Left;
      } else {
        if (!item.hint.empty()) return Detail{"two hints for one relation"};
        item.hint = std::move(hint);
      }
    }
    if (!c_.eat('(')) return c_.unexpected("\"(\" after the relation");
    // Top-level items are at depth 0 and an embed's children at depth + 1, so max_depth bounds the
    // nesting of parentheses.
    if (depth + 1 > limits_.max_depth) {
      return Detail{"embedded relations nested deeper than " + std::to_string(limits_.max_depth) + " levels"};
    }
    // `rel()` is accepted and leaves children empty.
    if (!c_.eat(')')) {
      if (auto d = list(item.children, depth + 1)) return d;
      if (!c_.eat(')')) return c_.unexpected("\",\" or \")\" closing \"" + excerpt(item.name) + "(\"");
    }
    return std::nullopt;
  }

  std::optional<Detail> type_name(std::string& out) {
    while (std::isalnum(static_cast<unsigned char>(c_.peek())) || c_.peek() == '_') out += c_.peek(), c_.advance();
    if (out.empty()) return c_.unexpected("a type name after \"::\"");
    return std::nullopt;
  }

  Cursor c_;
  const ParseLimits& limits_;
  std::size_t count_ = 0;
};

}  // namespace

// Parses the stripped text, but an error names the value as sent, so the client sees its own
// input.
Result<std::vector<SelectItem>> parse_select(std::string_view value, const ParseLimits& limits) {
  const std::string text = strip_whitespace(value);
  auto items = SelectParser(text, limits).run();
  if (auto* d = std::get_if<Detail>(&items)) return parse_error("select parameter", value, *d);
  return std::get<std::vector<SelectItem>>(std::move(items));
}

}  // namespace velkor::rest::grammar
