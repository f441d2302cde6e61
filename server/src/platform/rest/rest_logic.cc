// Logic trees (`or=(a.eq.1,and(b.gt.2,c.is.null))`) and order lists
// (`name.asc,data->x.desc.nullslast,companies(name)`).
#include "platform/rest/rest_grammar.h"

namespace velkor::rest::grammar {
namespace {

// Recursive-descent parser over one cursor. group and item call each other, and each filter inside
// a group goes through parse_filter, raw_value and finish_operand.
class LogicParser {
 public:
  LogicParser(std::string_view text, const ParseLimits& limits) : c_(text), limits_(limits) {}

  // The key already fixed the root's kind and negation, so the value is just the root's
  // parenthesised list.
  Parsed<LogicNode> run(bool is_and, bool negated) {
    LogicNode root;
    root.is_and = is_and;
    root.negated = negated;
    if (auto d = group(root, 1)) return *d;
    // Text after the root's closing ')' fails, e.g. "(a.eq.1)x".
    if (!c_.at_end()) return c_.unexpected("the end after \")\"");
    return root;
  }

 private:
  // `(` item (`,` item)* `)`; depth counts the groups open including this one.
  std::optional<Detail> group(LogicNode& node, std::size_t depth) {
    // The root group is depth 1. With max_depth 3, "(and(or(and(a.eq.1))))" fails on reaching the
    // third nested group, at depth 4.
    if (depth > limits_.max_depth) {
      return Detail{"logic tree nested deeper than " + std::to_string(limits_.max_depth) + " levels"};
    }
    if (!c_.eat('(')) return c_.unexpected("\"(\"");
    while (true) {
      c_.skip_spaces();
      if (auto d = item(node, depth)) return d;
      c_.skip_spaces();
      if (c_.eat(')')) return std::nullopt;
      if (!c_.eat(',')) return c_.unexpected("\",\" or \")\"");
    }
  }

  std::optional<Detail> item(LogicNode& node, std::size_t depth) {
    // The lookahead runs on a copy and is committed only when "and(" or "or(" follows, so "not.",
    // "and" or "or" used as ordinary names fall through to parse_filter.
    Cursor probe = c_;
    const bool negated = probe.eat("not.");
    if (probe.starts_with("and(") || probe.starts_with("or(")) {
      LogicNode child;
      child.negated = negated;
      // Only the word is eaten; the '(' stays for group to consume.
      child.is_and = probe.eat("and");
      if (!child.is_and) probe.eat("or");
      c_ = probe;
      if (auto d = group(child, depth + 1)) return d;
      node.children.emplace_back(std::move(child));
      return std::nullopt;
    }
    Filter filter;
    if (auto d = parse_filter(filter)) return d;
    node.children.emplace_back(std::move(filter));
    return std::nullopt;
  }

  // [relation.]*column[json].[not.]op[(modifier)].value
  std::optional<Detail> parse_filter(Filter& filter) {
    // Each name becomes a relation segment unless a JSON path follows it or the text after its dot
    // reads as an operator. In "companies.name.eq.x", "companies" is a relation and "name" is the
    // column.
    while (true) {
      auto segment = name(c_);
      if (auto* d = std::get_if<Detail>(&segment)) return *d;
      auto path = json_path(c_);
      if (auto* d = std::get_if<Detail>(&path)) return *d;
      filter.json = std::get<JsonPath>(std::move(path));
      // The dot is eaten before the check so that looks_like_operator sees the text after it.
      if (!c_.eat('.')) return c_.unexpected("\".\" and an operator");
      if (!filter.json.empty() || looks_like_operator(c_)) {
        filter.column = std::get<std::string>(std::move(segment));
        break;
      }
      filter.relation_path.push_back(std::get<std::string>(std::move(segment)));
    }
    if (auto d = filter_operator(c_, filter)) return d;
    // A fully quoted operand is unescaped as a whole; anything else goes through raw_value, which
    // keeps inner quotes verbatim.
    if (c_.peek() == '"') {
      auto value = quoted(c_);
      if (auto* d = std::get_if<Detail>(&value)) return *d;
      filter.value = std::get<std::string>(std::move(value));
    } else if (auto d = raw_value(filter.value)) {
      return d;
    }
    return finish_operand(filter, limits_);
  }

  // An unquoted operand runs to the next `,` or `)` outside brackets, so that
  // `in.(1,2)`, `cs.{a,b}` and `ov.[1,5)` stay whole; quoted parts are kept verbatim.
  std::optional<Detail> raw_value(std::string& out) {
    // One counter covers all three bracket kinds together, so "[1,5)" balances: '[' adds 1 and ')'
    // subtracts 1.
    int depth = 0;
    while (!c_.at_end()) {
      const char ch = c_.peek();
      // At depth 0, ',' and ')' end the operand and are left for group to consume.
      if (depth == 0 && (ch == ',' || ch == ')')) break;
      if (ch == '"') {
        const std::size_t start = c_.pos();
        Cursor copy = c_;
        // The quoted part is measured on a copy, and its raw bytes, quotes and escapes included,
        // are appended. A ',' or ')' inside quotes therefore never ends the value.
        if (std::holds_alternative<Detail>(quoted(copy))) return Detail{"unterminated quoted text in a value"};
        out.append(c_.rest().substr(0, copy.pos() - start));
        c_ = copy;
        continue;
      }
      if (ch == '(' || ch == '{' || ch == '[') ++depth;
      if (ch == ')' || ch == '}' || ch == ']') --depth;
      out += ch;
      c_.advance();
    }
    // For example, "in.(1,2" reaches the end at depth 1 and fails.
    if (depth != 0) return Detail{"unbalanced brackets in a value"};
    return std::nullopt;
  }

  Cursor c_;
  const ParseLimits& limits_;
};

// Reads `column`, or `relation(column)` with a single relation segment, then an optional JSON
// path, then dot-separated modifiers.
std::optional<Detail> order_term(Cursor& c, OrderTerm& term) {
  auto first = name(c);
  if (auto* d = std::get_if<Detail>(&first)) return *d;
  term.column = std::get<std::string>(std::move(first));
  if (c.eat('(')) {
    term.relation_path.push_back(std::move(term.column));
    auto inner = name(c);
    if (auto* d = std::get_if<Detail>(&inner)) return *d;
    term.column = std::get<std::string>(std::move(inner));
  }
  auto path = json_path(c);
  if (auto* d = std::get_if<Detail>(&path)) return *d;
  term.json = std::get<JsonPath>(std::move(path));
  // The closing ')' comes after the JSON path, as in "companies(data->x)".
  if (!term.relation_path.empty() && !c.eat(')')) return c.unexpected("\")\" after the related column");
  // A direction is accepted once and only while nulls_first is unset. A nulls modifier is accepted
  // only while nulls_first is unset. Any other word fails, e.g. "name.asc.desc".
  bool direction_seen = false;
  while (c.eat('.')) {
    std::string word;
    while (c.peek() >= 'a' && c.peek() <= 'z') word += c.peek(), c.advance();
    if (!direction_seen && !term.nulls_first && (word == "asc" || word == "desc")) {
      term.desc = word == "desc";
      direction_seen = true;
    } else if (!term.nulls_first && (word == "nullsfirst" || word == "nullslast")) {
      term.nulls_first = word == "nullsfirst";
    } else {
      return Detail{"unknown order modifier \"" + excerpt(word) + "\", expecting asc, desc, nullsfirst or nullslast"};
    }
  }
  return std::nullopt;
}

}  // namespace

// Turns the grammar's Detail into a PGRST100 error for "logic tree".
Result<LogicNode> parse_logic_tree(std::string_view value, bool is_and, bool negated, const ParseLimits& limits) {
  auto node = LogicParser(value, limits).run(is_and, negated);
  if (auto* d = std::get_if<Detail>(&node)) return parse_error("logic tree", value, *d);
  return std::get<LogicNode>(std::move(node));
}

// At least one term is required, so an empty value fails inside name().
Result<std::vector<OrderTerm>> parse_order(std::string_view value) {
  Cursor c(value);
  std::vector<OrderTerm> terms;
  do {
    OrderTerm term;
    if (auto d = order_term(c, term)) return parse_error("order", value, *d);
    terms.push_back(std::move(term));
  } while (c.eat(','));
  // Stray text after the last term, e.g. "name.asc x", fails here.
  if (!c.at_end()) return parse_error("order", value, c.unexpected("\",\" or the end"));
  return terms;
}

}  // namespace velkor::rest::grammar
