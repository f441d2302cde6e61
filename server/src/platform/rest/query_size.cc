// Size bounds of a parsed query: what the SQL compiler would turn into expressions
// deeper or longer than the engines execute is refused before any SQL is built.
#include <string>

#include "platform/rest/rest_grammar.h"
#include "platform/rest/rest_parser.h"

namespace velkor::rest {
namespace {

// The message is in German with the limit, for the person. The detail is in English with both
// numbers, for example "9 Filterbedingungen given, at most 8".
Error too_large(const std::string& what, std::size_t limit, std::size_t found) {
  return make_error(grammar::kParseError,
                    "Die Abfrage ist zu groß: höchstens " + std::to_string(limit) + " " + what + ".",
                    std::to_string(found) + " " + what + " given, at most " + std::to_string(limit));
}

// Use one instance per query. Filter and order counts add up over the top-level where and order
// and over every relation's, so the limits apply to the whole query rather than to each part.
class SizeCheck {
 public:
  explicit SizeCheck(const ParseLimits& limits) : limits_(limits) {}

  std::optional<Error> query(const RestQuery& q) {
    if (q.on_conflict.size() > limits_.max_names)
      return too_large("Spalten in on_conflict", limits_.max_names, q.on_conflict.size());
    if (q.columns.size() > limits_.max_names)
      return too_large("Spalten in columns", limits_.max_names, q.columns.size());
    // The top-level select starts at depth 0, and each nested embed adds one.
    if (auto e = select(q.select, 0)) return e;
    if (auto e = logic(q.where)) return e;
    if (auto e = order(q.order)) return e;
    for (const auto& [path, rel] : q.relations) {
      if (auto e = logic(rel.where)) return e;
      if (auto e = order(rel.order)) return e;
    }
    return std::nullopt;
  }

 private:
  std::optional<Error> json(const JsonPath& path) {
    if (path.keys.size() > limits_.max_json_steps)
      return too_large("Schritte in einem JSON-Pfad", limits_.max_json_steps, path.keys.size());
    return std::nullopt;
  }

  std::optional<Error> select(const std::vector<SelectItem>& items, std::size_t depth) {
    for (const auto& item : items) {
      if (auto e = json(item.json)) return e;
      if (item.kind != SelectItem::Kind::Embed) continue;
      // With max_embed_depth 2, an embed inside an embed has depth 2 and passes, but a third level
      // reaches 3 and is refused.
      if (depth + 1 > limits_.max_embed_depth)
        return too_large("ineinander eingebettete Relationen", limits_.max_embed_depth, depth + 1);
      if (auto e = select(item.children, depth + 1)) return e;
    }
    return std::nullopt;
  }

  std::optional<Error> logic(const LogicNode& node) {
    for (const auto& child : node.children) {
      if (const auto* inner = std::get_if<LogicNode>(&child)) {
        if (auto e = logic(*inner)) return e;
        continue;
      }
      const auto& filter = std::get<Filter>(child);
      if (auto e = json(filter.json)) return e;
      // A plain filter counts 1. A quantified filter counts once per list value and at least once,
      // so three values count 3 and an empty list counts 1.
      filters_ += filter.quantifier == Quantifier::None ? 1 : std::max<std::size_t>(1, filter.list.size());
      if (filters_ > limits_.max_filter_terms)
        return too_large("Filterbedingungen", limits_.max_filter_terms, filters_);
    }
    return std::nullopt;
  }

  std::optional<Error> order(const std::vector<OrderTerm>& terms) {
    for (const auto& term : terms)
      if (auto e = json(term.json)) return e;
    // JSON paths of every term are checked before the terms are counted. The count is cumulative
    // across the calls from query.
    order_terms_ += terms.size();
    if (order_terms_ > limits_.max_order_terms)
      return too_large("Sortierangaben", limits_.max_order_terms, order_terms_);
    return std::nullopt;
  }

  const ParseLimits& limits_;
  std::size_t filters_ = 0;
  std::size_t order_terms_ = 0;
};

}  // namespace

// This returns the first limit exceeded, or nullopt when the query fits.
std::optional<Error> check_query_size(const RestQuery& query, const ParseLimits& limits) {
  return SizeCheck(limits).query(query);
}

}  // namespace velkor::rest
