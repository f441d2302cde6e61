// Parses the query of a /rest/v1/<table> request (select, filters, logic trees,
// order, limit, offset, on_conflict, columns) and the Prefer header into a RestQuery.
// Pure: no SQL, no HTTP, no database. Thread-safe.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"
#include "platform/rest/rest_query.h"

namespace velkor::rest {

// Bounds against abusive requests; each breach fails with PGRST100 naming the limit.
// The size bounds keep every query the compiler builds within what both engines run
// (SQLite's expression depth of 1000, PostgreSQL's stack), far above what the
// interface sends.
struct ParseLimits {
  std::size_t max_depth = 16;               // nesting of embeds in select and of logic trees, while parsing
  std::size_t max_list_items = 10'000;      // items of one in.(…) or {…} list
  std::size_t max_select_items = 1'000;     // select items in total, embeds included
  std::size_t max_query_bytes = 64 * 1024;  // names and values of all parameters together
  std::size_t max_embed_depth = 6;          // nesting of embeds the compiler gets (SQLite parses 6, not 8)
  std::size_t max_filter_terms = 200;       // filters in all logic trees, each item of a quantified filter counted
  std::size_t max_order_terms = 50;         // order terms, embedded relations' included
  std::size_t max_names = 100;              // names in on_conflict and in columns
  std::size_t max_json_steps = 16;          // steps of one JSON path
};

// Checks a parsed query against the size bounds of `limits`; PGRST100 with a German
// message naming the bound.
std::optional<Error> check_query_size(const RestQuery& query, const ParseLimits& limits);

// `params` are the query pairs in order, already percent-decoded (any bytes);
// `prefer_header` is the Prefer header (several joined by ", "), empty when absent.
// Returns the query, or PGRST100 "failed to parse <part> (<excerpt>)" with the reason
// in the detail; PGRST117 for a method /rest does not serve. Unknown preferences are
// not an error (see Prefer::unrecognized). Names are not checked against any table.
Result<RestQuery> parse_rest_query(std::string_view method,
                                   const std::vector<std::pair<std::string, std::string>>& params,
                                   std::string_view prefer_header, const ParseLimits& limits = {});

// The Prefer header alone; never fails.
Prefer parse_prefer(std::string_view header);

}  // namespace velkor::rest
