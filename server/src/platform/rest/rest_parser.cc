/*
 * Turns a request method, its query pairs and its Prefer header into a RestQuery. parse_rest_query
 * rejects unknown methods and oversized queries, then feeds each pair in order to a QueryBuilder.
 * The builder routes reserved keys to their grammar parsers and reads every other key as a filter.
 * Keys whose segments end in a logic or option word apply to an embedded relation, kept in
 * query.relations under its dotted path. A set of seen keys rejects repeats of single-valued
 * parameters. A star select is added when none was given, and the finished query goes through
 * check_query_size.
 */
#include "platform/rest/rest_parser.h"

#include <set>

#include "platform/rest/rest_grammar.h"

namespace velkor::rest {
namespace {

using grammar::Cursor;
using grammar::Detail;
using grammar::parse_error;

std::optional<RestMethod> find_method(std::string_view method) {
  if (method == "GET") return RestMethod::Get;
  if (method == "HEAD") return RestMethod::Head;
  if (method == "POST") return RestMethod::Post;
  if (method == "PATCH") return RestMethod::Patch;
  if (method == "PUT") return RestMethod::Put;
  if (method == "DELETE") return RestMethod::Delete;
  return std::nullopt;
}

// limit and offset: plain decimal digits, no sign, small enough for 64 bits.
Result<std::int64_t> parse_count(std::string_view key, std::string_view value) {
  // Eighteen digits are at most 999,999,999,999,999,999, below the 64-bit maximum of about
  // 9.22e18, so the loop below cannot overflow.
  if (value.empty() || value.size() > 18 || value.find_first_not_of("0123456789") != std::string_view::npos) {
    return parse_error(std::string(key) + " parameter", value, Detail{"expecting a non-negative whole number"});
  }
  std::int64_t n = 0;
  for (const char ch : value) n = n * 10 + (ch - '0');
  return n;
}

// on_conflict and columns: `a,b` or `"a","b"`.
Result<std::vector<std::string>> parse_name_list(std::string_view key, std::string_view value) {
  Cursor c(value);
  std::vector<std::string> names;
  // At least one name is read, so an empty value fails inside name().
  do {
    auto one = grammar::name(c);
    if (auto* d = std::get_if<Detail>(&one)) return parse_error(std::string(key) + " parameter", value, *d);
    names.push_back(std::get<std::string>(std::move(one)));
  } while (c.eat(','));
  if (!c.at_end()) return parse_error(std::string(key) + " parameter", value, c.unexpected("\",\" or the end"));
  return names;
}

// A filter or option key: `name`, `data->a->>b`, `companies.name`, `companies.order`,
// `companies.not.or`. The JSON path may only follow the last segment.
struct Key {
  std::vector<std::string> segments;
  JsonPath json;
};

// Splits a key on dots into name segments. A JSON path ends the key, so "companies.data->a" gives
// segments [companies, data] and path [a], while "data->a.x" stops before ".x" and fails.
std::variant<Key, Detail> parse_key(std::string_view text) {
  Cursor c(text);
  Key key;
  while (true) {
    auto segment = grammar::name(c);
    if (auto* d = std::get_if<Detail>(&segment)) return *d;
    key.segments.push_back(std::get<std::string>(std::move(segment)));
    auto path = grammar::json_path(c);
    if (auto* d = std::get_if<Detail>(&path)) return *d;
    key.json = std::get<JsonPath>(std::move(path));
    if (!key.json.empty() || !c.eat('.')) break;
  }
  if (!c.at_end()) return c.unexpected("\".\" or the end of the name");
  return key;
}

// For example, [companies, staff] becomes "companies.staff", the key into query.relations.
std::string dotted(const std::vector<std::string>& path) {
  std::string out;
  for (const auto& part : path) out += (out.empty() ? "" : ".") + part;
  return out;
}

class QueryBuilder {
 public:
  QueryBuilder(RestQuery& query, const ParseLimits& limits) : q_(query), limits_(limits) {}

  std::optional<Error> add(const std::string& key, const std::string& value) {
    if (key == "select") {
      // select, on_conflict, columns and the options may each appear once; filter and logic keys
      // may repeat and accumulate.
      if (auto e = once(key)) return e;
      auto items = grammar::parse_select(value, limits_);
      if (!items) return items.error();
      q_.select = std::move(items).value();
      q_.select_given = true;
      return std::nullopt;
    }
    if (key == "or" || key == "and" || key == "not.or" || key == "not.and") {
      // For example, "not.and" gives is_and true and negated true.
      return add_logic(q_.where, key.ends_with("and"), key.starts_with("not."), value);
    }
    if (key == "order" || key == "limit" || key == "offset") {
      return add_option(key, key, value, q_.order, q_.limit, q_.offset);
    }
    if (key == "on_conflict" || key == "columns") {
      if (auto e = once(key)) return e;
      auto names = parse_name_list(key, value);
      if (!names) return names.error();
      (key == "columns" ? q_.columns : q_.on_conflict) = std::move(names).value();
      return std::nullopt;
    }
    auto parsed = parse_key(key);
    if (auto* d = std::get_if<Detail>(&parsed)) return parse_error("filter", key + "=" + value, *d);
    Key& k = std::get<Key>(parsed);
    const std::string& last = k.segments.back();
    const std::size_t n = k.segments.size();
    // Only a key without a JSON path and with at least two segments can address a relation option.
    // For example, [companies, not, or] gives n=3, is negated, and adds to relation [companies].
    if (k.json.empty() && n >= 2) {
      if (last == "or" || last == "and") {
        const bool negated = n >= 3 && k.segments[n - 2] == "not";
        auto& rel = relation({k.segments.begin(), k.segments.end() - (negated ? 2 : 1)});
        return add_logic(rel.where, last == "and", negated, value);
      }
      if (last == "order" || last == "limit" || last == "offset") {
        auto& rel = relation({k.segments.begin(), k.segments.end() - 1});
        // once() receives the full key, so "companies.limit" and "limit" are counted separately.
        return add_option(key, last, value, rel.order, rel.limit, rel.offset);
      }
    }
    // The last segment is the column, and the value holds the operator. For "age=gt.18" the
    // operator is gt and the operand is the rest, "18".
    Filter filter;
    filter.column = last;
    filter.json = std::move(k.json);
    Cursor c(value);
    std::optional<Detail> d = grammar::filter_operator(c, filter);
    if (!d) {
      filter.value = std::string(c.rest());
      d = grammar::finish_operand(filter, limits_);
    }
    // A failure quotes the key and value together, e.g. "age=gt.x".
    if (d) return parse_error("filter", key + "=" + value, *d);
    // A one-segment key filters the top level; otherwise all segments but the last name the
    // relation, so "companies.name=eq.x" filters relation "companies".
    LogicNode& where = n == 1 ? q_.where : relation({k.segments.begin(), k.segments.end() - 1}).where;
    where.children.emplace_back(std::move(filter));
    return std::nullopt;
  }

 private:
  // Records the key on first sight; a second call for the same key fails.
  std::optional<Error> once(const std::string& key) {
    if (seen_.insert(key).second) return std::nullopt;
    return parse_error("parameter", key, Detail{"given more than once"});
  }

  std::optional<Error> add_logic(LogicNode& into, bool is_and, bool negated, const std::string& value) {
    auto node = grammar::parse_logic_tree(value, is_and, negated, limits_);
    if (!node) return node.error();
    into.children.emplace_back(std::move(node).value());
    return std::nullopt;
  }

  std::optional<Error> add_option(const std::string& key, std::string_view option, const std::string& value,
                                  std::vector<OrderTerm>& order, std::optional<std::int64_t>& limit,
                                  std::optional<std::int64_t>& offset) {
    if (auto e = once(key)) return e;
    if (option == "order") {
      auto terms = grammar::parse_order(value);
      if (!terms) return terms.error();
      order = std::move(terms).value();
      return std::nullopt;
    }
    auto number = parse_count(option, value);
    if (!number) return number.error();
    (option == "limit" ? limit : offset) = *number;
    return std::nullopt;
  }

  // The map creates an entry on first use, and its path is filled only then.
  RelationOptions& relation(std::vector<std::string> path) {
    RelationOptions& rel = q_.relations[dotted(path)];
    if (rel.path.empty()) rel.path = std::move(path);
    return rel;
  }

  RestQuery& q_;
  const ParseLimits& limits_;
  std::set<std::string> seen_;
};

}  // namespace

Result<RestQuery> parse_rest_query(std::string_view method,
                                   const std::vector<std::pair<std::string, std::string>>& params,
                                   std::string_view prefer_header, const ParseLimits& limits) {
  RestQuery query;
  const auto known = find_method(method);
  if (!known) return make_error("PGRST117", "Unsupported HTTP method: " + grammar::excerpt(method));
  query.method = *known;

  std::size_t bytes = 0;
  // Each pair adds two bytes on top of its key and value, so "a=1" counts 4.
  for (const auto& [key, value] : params) bytes += key.size() + value.size() + 2;
  if (bytes > limits.max_query_bytes) {
    return parse_error("query", std::to_string(bytes) + " bytes",
                       Detail{"the query may hold at most " + std::to_string(limits.max_query_bytes) + " bytes"});
  }

  QueryBuilder builder(query, limits);
  for (const auto& [key, value] : params) {
    // The first failing pair ends parsing with its error.
    if (auto error = builder.add(key, value)) return *std::move(error);
  }
  if (!query.select_given) {
    SelectItem star;
    star.kind = SelectItem::Kind::Star;
    query.select.push_back(std::move(star));
  }
  // Prefer is parsed after the pairs, and the size check then covers the complete query.
  query.prefer = parse_prefer(prefer_header);
  if (auto error = check_query_size(query, limits)) return *std::move(error);
  return query;
}

}  // namespace velkor::rest
