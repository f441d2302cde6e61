// The canonical one-line text of a RestQuery (to_debug_string) and small helpers on
// the structure. The text mirrors the wire grammar: names bare when they are plain
// words, otherwise "quoted"; operands always "quoted".
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

#include "platform/rest/rest_query.h"

namespace velkor::rest {
namespace {

// Backslash-escapes only " and \, writes C0 controls and DEL as \xNN in uppercase hex, and copies
// bytes from 0x80 up untouched so UTF-8 passes through; a"b followed by a tab prints as
// "a\"b\x09".
void quote(std::string& out, std::string_view text) {
  out += '"';
  for (const char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (b < 0x20 || b == 0x7F) {
      // Five bytes: four for \xNN plus the terminating NUL.
      std::array<char, 5> buf{};
      std::snprintf(buf.data(), buf.size(), "\\x%02X", b);
      out += buf.data();
    } else {
      out += ch;
    }
  }
  out += '"';
}

// A name stays bare only when it is non-empty and every byte is an ASCII letter or digit, _, $, or
// any byte from 0x80 up; so my col or a.b is quoted.
void ident(std::string& out, std::string_view name) {
  const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char ch) {
    const auto b = static_cast<unsigned char>(ch);
    return b >= 0x80 || std::isalnum(b) || ch == '_' || ch == '$';
  });
  if (plain) {
    out += name;
  } else {
    quote(out, name);
  }
}

// Every key gets ->, except that the last gets ->> when the path ends as text: keys a,b with
// last_is_text print ->a->>b.
void json(std::string& out, const JsonPath& path) {
  for (std::size_t i = 0; i < path.keys.size(); ++i) {
    out += path.last_is_text && i + 1 == path.keys.size() ? "->>" : "->";
    ident(out, path.keys[i]);
  }
}

// each appends one item to out itself; an empty list prints only the two brackets, e.g. [].
template <typename T, typename F>
void join(std::string& out, const std::vector<T>& items, F&& each, char open = '[', char close = ']') {
  out += open;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    each(items[i]);
  }
  out += close;
}

std::string_view aggregate_name(Aggregate a) {
  switch (a) {
    case Aggregate::Count:
      return "count";
    case Aggregate::Sum:
      return "sum";
    case Aggregate::Avg:
      return "avg";
    case Aggregate::Min:
      return "min";
    case Aggregate::Max:
      return "max";
    case Aggregate::None:
      break;
  }
  return "none";
}

// Star and Embed return early so no cast follows them; Column and Aggregate break to reach the
// cast at the end. An aggregate over a column prints like amount::int.sum()::text, one without a
// column as count().
void select_item(std::string& out, const SelectItem& item) {
  if (item.spread) out += "...";
  if (!item.alias.empty()) ident(out, item.alias), out += ':';
  switch (item.kind) {
    case SelectItem::Kind::Star:
      out += '*';
      return;
    case SelectItem::Kind::Column:
      ident(out, item.name), json(out, item.json);
      break;
    case SelectItem::Kind::Aggregate:
      if (!item.name.empty()) {
        ident(out, item.name), json(out, item.json);
        if (!item.arg_cast.empty()) out += "::" + item.arg_cast;
        out += '.';
      }
      out += aggregate_name(item.aggregate);
      out += "()";
      break;
    case SelectItem::Kind::Embed:
      ident(out, item.name);
      if (!item.hint.empty()) out += '!', ident(out, item.hint);
      if (item.join != JoinType::Default) out += item.join == JoinType::Inner ? "!inner" : "!left";
      join(
          out, item.children, [&](const SelectItem& child) { select_item(out, child); }, '(', ')');
      return;
  }
  if (!item.cast.empty()) out += "::" + item.cast;
}

void filter_text(std::string& out, const Filter& f) {
  for (const auto& rel : f.relation_path) ident(out, rel), out += '.';
  ident(out, f.column), json(out, f.json);
  out += f.negated ? " not." : " ";
  out += filter_op_name(f.op);
  if (f.quantifier != Quantifier::None) out += f.quantifier == Quantifier::Any ? "(any)" : "(all)";
  if (!f.fts_config.empty()) out += "(" + f.fts_config + ")";
  out += ' ';
  auto items = [&](char open, char close) {
    join(
        out, f.list, [&](const std::string& v) { quote(out, v); }, open, close);
  };
  // in prints only its list, is only its keyword and quantified operators only their braced list;
  // the rest print the quoted raw value, then the parsed list in braces if one exists, and json if
  // the value parsed as JSON.
  if (f.op == FilterOp::In) return items('(', ')');
  if (f.op == FilterOp::Is) {
    // Indexed by the numeric value of is_value, so this order has to match the order of IsValue's
    // enumerators.
    constexpr std::array<std::string_view, 4> kIs{"null", "true", "false", "unknown"};
    out += kIs[static_cast<std::size_t>(f.is_value)];
    return;
  }
  if (f.quantifier != Quantifier::None) return items('{', '}');
  quote(out, f.value);
  if (f.has_list) out += ' ', items('{', '}');
  if (f.value_is_json) out += " json";
}

void logic(std::string& out, const LogicNode& node) {
  if (node.negated) out += "not.";
  out += node.is_and ? "and" : "or";
  join(
      out, node.children,
      [&](const std::variant<Filter, LogicNode>& child) {
        if (const auto* f = std::get_if<Filter>(&child)) {
          filter_text(out, *f);
        } else {
          logic(out, std::get<LogicNode>(child));
        }
      },
      '(', ')');
}

// Each relation opens a parenthesis and all close after the column: relations a,b and column c
// print a(b(c)).asc; the nulls suffix appears only when set.
void order(std::string& out, const std::vector<OrderTerm>& terms) {
  join(out, terms, [&](const OrderTerm& t) {
    for (const auto& rel : t.relation_path) ident(out, rel), out += '(';
    ident(out, t.column), json(out, t.json);
    for (std::size_t i = 0; i < t.relation_path.size(); ++i) out += ')';
    out += t.desc ? ".desc" : ".asc";
    if (t.nulls_first) out += *t.nulls_first ? ".nullsfirst" : ".nullslast";
  });
}

void options(std::string& out, const LogicNode& where, const std::vector<OrderTerm>& order_terms,
             const std::optional<std::int64_t>& limit, const std::optional<std::int64_t>& offset) {
  if (!where.children.empty()) out += " where=", logic(out, where);
  if (!order_terms.empty()) out += " order=", order(out, order_terms);
  if (limit) out += " limit=" + std::to_string(*limit);
  if (offset) out += " offset=" + std::to_string(*offset);
}

// The enum lookups index by numeric value and slot 0 is empty, which add skips, so default
// preferences print nothing; unrecognized ones are quoted behind ?, and with no part at all no
// prefer text is written.
void prefer(std::string& out, const Prefer& p) {
  std::vector<std::string> parts;
  constexpr std::array<std::string_view, 4> kReturn{"", "representation", "minimal", "headers-only"};
  constexpr std::array<std::string_view, 4> kCount{"", "exact", "planned", "estimated"};
  constexpr std::array<std::string_view, 3> kResolution{"", "merge-duplicates", "ignore-duplicates"};
  constexpr std::array<std::string_view, 3> kTx{"", "commit", "rollback"};
  auto add = [&](std::string_view name, std::string_view value) {
    if (!value.empty()) parts.push_back(std::string(name) + "=" + std::string(value));
  };
  add("return", kReturn[static_cast<std::size_t>(p.return_)]);
  add("count", kCount[static_cast<std::size_t>(p.count)]);
  add("resolution", kResolution[static_cast<std::size_t>(p.resolution)]);
  add("missing", p.missing_default ? "default" : "");
  add("tx", kTx[static_cast<std::size_t>(p.tx)]);
  add("handling", p.handling_strict ? "strict" : "");
  if (p.max_affected) add("max-affected", std::to_string(*p.max_affected));
  add("timezone", p.timezone);
  for (const auto& u : p.unrecognized) {
    std::string q;
    quote(q, u);
    parts.push_back("?" + q);
  }
  if (parts.empty()) return;
  out += " prefer";
  join(
      out, parts, [&](const std::string& part) { out += part; }, '{', '}');
}

}  // namespace

// Only * becomes %; an existing % or _ keeps its LIKE meaning, so a*b_c becomes a%b_c.
std::string like_pattern(std::string_view value) {
  std::string out(value);
  for (char& ch : out) {
    if (ch == '*') ch = '%';
  }
  return out;
}

// The text runs: method, select list, where, order, limit, offset, on_conflict, columns, each
// relation's options, prefer; empty parts are left out, except select, which prints [] when empty.
std::string to_debug_string(const RestQuery& q) {
  constexpr std::array<std::string_view, 6> kMethods{"GET", "HEAD", "POST", "PATCH", "PUT", "DELETE"};
  std::string out(kMethods[static_cast<std::size_t>(q.method)]);
  out += " select=";
  join(out, q.select, [&](const SelectItem& item) { select_item(out, item); });
  options(out, q.where, q.order, q.limit, q.offset);
  auto names = [&](std::string_view label, const std::vector<std::string>& list) {
    if (list.empty()) return;
    out += ' ', out += label, out += '=';
    join(out, list, [&](const std::string& n) { ident(out, n); });
  };
  names("on_conflict", q.on_conflict);
  names("columns", q.columns);
  for (const auto& [dotted_path, rel] : q.relations) {
    out += ' ';
    for (std::size_t i = 0; i < rel.path.size(); ++i) {
      if (i > 0) out += '.';
      ident(out, rel.path[i]);
    }
    out += '{';
    // options starts each part with a space; erasing the one byte at the mark drops the first of
    // them, so a relation prints rel{limit=5}, or rel{} when it has no options.
    const std::size_t mark = out.size();
    options(out, rel.where, rel.order, rel.limit, rel.offset);
    if (out.size() > mark) out.erase(mark, 1);  // no space after '{'
    out += '}';
  }
  prefer(out, q.prefer);
  return out;
}

}  // namespace velkor::rest
