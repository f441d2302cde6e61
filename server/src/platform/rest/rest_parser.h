// Parses the query of a /rest/v1/<table> request (select, filters, logic trees,
// order, limit, offset, on_conflict, columns) and the Prefer header into a RestQuery.
// Pure: no SQL, no HTTP, no database. Thread-safe.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"
#include "platform/rest/rest_query.h"

namespace velkor::rest {

// Bounds against abusive requests; each breach fails with PGRST100 naming the limit.
struct ParseLimits {
  std::size_t max_depth = 16;               // nesting of embeds in select and of logic trees
  std::size_t max_list_items = 10'000;      // items of one in.(…) or {…} list
  std::size_t max_select_items = 1'000;     // select items in total, embeds included
  std::size_t max_query_bytes = 64 * 1024;  // names and values of all parameters together
};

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
