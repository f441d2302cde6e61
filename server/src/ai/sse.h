// Server-sent events as providers stream them: blocks separated by a blank line, each
// with optional "event:" and one or more "data:" lines. Pure; thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velkor::ai {

struct SseEvent {
  std::string event;  // "" when the block names none
  std::string data;   // data lines joined by "\n"
};

// The complete events of `text`; a trailing block without its blank line is left out
// (a cut stream), comments (":…") are skipped.
std::vector<SseEvent> parse_sse(std::string_view text);

}  // namespace velkor::ai
