// The parsed query part of a /rest/v1/<table> request: what to select, which rows,
// in which order, how many, and the client's preferences. Produced by
// parse_rest_query() (rest_parser.h), consumed by the SQL compiler. Names stay
// strings exactly as sent; checking them against the catalog is the compiler's job.
// Plain values; safe to use from any thread as long as each object has one owner.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velkor::rest {

enum class RestMethod { Get, Head, Post, Patch, Put, Delete };

// A JSON path after a column: `data->a->>b` is keys {"a", "b"} with last_is_text.
// Only the last step may be `->>` (text cannot be navigated further). A key made of
// digits with an optional leading '-' addresses an array element (`items->0`).
struct JsonPath {
  std::vector<std::string> keys;
  bool last_is_text = false;

  bool empty() const { return keys.empty(); }
};

enum class Aggregate { None, Count, Sum, Avg, Min, Max };
enum class JoinType { Default, Inner, Left };  // Default: left join, like Left

struct SelectItem {
  enum class Kind {
    Star,       // `*`
    Column,     // `alias:name->json::cast`
    Aggregate,  // `count()`, `contacts(count)`, `amount.sum()`, `amount::int.avg()::text`
    Embed,      // `alias:relation!hint!inner(children)`, `...relation(children)`
  };
  Kind kind = Kind::Column;
  std::string name;   // Column: column; Aggregate: argument column (empty for count); Embed: relation as written
  JsonPath json;      // Column and Aggregate argument
  std::string alias;  // empty when none
  std::string cast;   // Column: the value's cast; Aggregate: the result's cast; a type name, unchecked
  // Aggregate only
  Aggregate aggregate = Aggregate::None;
  std::string arg_cast;  // cast of the argument before aggregating
  // Embed only
  std::string hint;  // `!fk_name` or `!column`: which relationship, as written
  JoinType join = JoinType::Default;
  bool spread = false;  // `...relation(...)`: children go into the parent object
  std::vector<SelectItem> children;
};

// clang-format off
enum class FilterOp {
  Eq, Neq, Gt, Gte, Lt, Lte,
  Like, Ilike, Match, Imatch,         // like/ilike: `*` in the value means `%` (see like_pattern)
  In, Is, IsDistinct,
  Cs, Cd, Ov, Sl, Sr, Nxl, Nxr, Adj,  // containment, overlap and range operators
  Fts, Plfts, Phfts, Wfts,            // text search; `fts_config` holds the language
};
// clang-format on

enum class Quantifier { None, Any, All };  // `eq(any).{1,2}`, `like(all).{a*,b*}`
enum class IsValue { Null, True, False, Unknown };

struct Filter {
  // Only inside logic trees: `or=(companies.name.eq.x)` names a column of an embedded
  // relation relative to the tree's own table. Filters given as `companies.name=eq.x`
  // land in RestQuery::relations["companies"].where with an empty path instead.
  std::vector<std::string> relation_path;
  std::string column;
  JsonPath json;
  bool negated = false;  // `not.` before the operator
  FilterOp op = FilterOp::Eq;
  Quantifier quantifier = Quantifier::None;
  std::string fts_config;  // `fts(german).…`; empty when none
  // The operand exactly as sent after `op.` (logic trees: unquoted), also for In, Is
  // and quantified filters. Never interpreted as SQL: bind it as a parameter.
  std::string value;
  // In: the list items; quantified filters: the `{…}` items; Cs/Cd/Ov: the items of a
  // one-dimensional array literal `{a,"b c"}` when the value is one. Items unquoted.
  std::vector<std::string> list;
  bool has_list = false;             // tells `in.()` (empty list) from "no list"
  bool value_is_json = false;        // Cs/Cd/Ov value is a JSON object or array (`{}` is both)
  IsValue is_value = IsValue::Null;  // Is only
};

struct LogicNode {
  bool is_and = true;
  bool negated = false;  // `not.or=(…)`, `not.and(…)`
  std::vector<std::variant<Filter, LogicNode>> children;
};

struct OrderTerm {
  std::vector<std::string> relation_path;  // `companies(name).desc`: order by an embedded to-one column
  std::string column;
  JsonPath json;
  bool desc = false;
  std::optional<bool> nulls_first;  // unset: the database's default for the direction
};

// Options of one embedded relation, from `<path>.or=`, `<path>.<column>=`,
// `<path>.order=`, `<path>.limit=` and `<path>.offset=`; columns relative to it.
struct RelationOptions {
  std::vector<std::string> path;  // {"companies", "addresses"} for `companies.addresses.limit=1`
  LogicNode where;                // and of its filters, in parameter order
  std::vector<OrderTerm> order;
  std::optional<std::int64_t> limit;
  std::optional<std::int64_t> offset;
};

struct Prefer {
  enum class Return { Unset, Representation, Minimal, HeadersOnly };
  enum class Count { None, Exact, Planned, Estimated };
  enum class Resolution { None, MergeDuplicates, IgnoreDuplicates };
  enum class Tx { Unset, Commit, Rollback };
  Return return_ = Return::Unset;
  Count count = Count::None;
  Resolution resolution = Resolution::None;
  bool missing_default = false;  // `missing=default`: absent columns take their default, not null
  Tx tx = Tx::Unset;
  bool handling_strict = false;  // `handling=strict`: unrecognized preferences should fail the request
  std::optional<std::int64_t> max_affected;
  std::string timezone;
  // Preferences not understood (unknown name or value), as sent; ignored unless strict.
  std::vector<std::string> unrecognized;
};

struct RestQuery {
  RestMethod method = RestMethod::Get;
  std::vector<SelectItem> select;  // `*` when the request has no select
  bool select_given = false;
  LogicNode where;  // and of the top-level filters, `or=`, `and=`, `not.or=`, `not.and=` in parameter order
  std::vector<OrderTerm> order;
  std::optional<std::int64_t> limit;
  std::optional<std::int64_t> offset;
  std::vector<std::string> on_conflict;
  std::vector<std::string> columns;                  // insert/upsert: the columns of the body objects
  std::map<std::string, RelationOptions> relations;  // keyed by the dotted path ("companies.addresses")
  Prefer prefer;
};

std::string_view filter_op_name(FilterOp op);  // "eq", "isdistinct", …

// The LIKE pattern for a like/ilike value: `*` becomes `%`; `%` and `_` keep their
// LIKE meaning, as on the wire.
std::string like_pattern(std::string_view value);

// A compact one-line canonical text of the query, for tests and logs; the format
// mirrors the wire grammar and is not stable for machines.
std::string to_debug_string(const RestQuery& query);

}  // namespace velkor::rest
