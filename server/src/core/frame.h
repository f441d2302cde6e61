// The frame's procedures: area modules, the personal appearance and the search over
// an area's records.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/rpc/registry.h"

namespace velkor::core {

// The full-text query for a search text: every word a quoted prefix term, all
// required. Empty when the text has no word.
std::string search_match_query(std::string_view text);
// The same for an engine with prefix queries of the form "word:* & word:*".
std::string search_tsquery(std::string_view text);
// The words of a search text: runs of letters and digits (any script).
std::vector<std::string> search_words(std::string_view text);

void register_frame_procedures(rpc::Registry& registry);

}  // namespace velkor::core
