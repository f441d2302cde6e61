/*
 * Splits a text of server-sent events into records line by line, emitting one at each blank line
 * that closes a block with at least one event or data field. Lines end at '\n' with an optional
 * '\r' removed; fields other than event and data are ignored and do not count as content.
 */
#include "ai/sse.h"

namespace velkor::ai {

std::vector<SseEvent> parse_sse(std::string_view text) {
  std::vector<SseEvent> out;
  SseEvent current;
  bool has_field = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) break;  // an unfinished line: the stream was cut here
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) {
      // A block of only comments or unknown fields is dropped, not emitted empty.
      if (has_field) out.push_back(std::move(current));
      current = {};
      has_field = false;
      continue;
    }
    if (line.front() == ':') continue;
    size_t colon = line.find(':');
    std::string_view field = line.substr(0, colon);
    std::string_view value = colon == std::string_view::npos ? std::string_view{} : line.substr(colon + 1);
    // Only one space after the colon is removed, so "data:  x" keeps one leading space.
    if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    if (field == "event") {
      // A second event line in the same block overwrites the first.
      current.event = value;
      has_field = true;
    } else if (field == "data") {
      // Two data lines "a" and "b" join as "a\nb".
      if (!current.data.empty() || has_field) {
        if (!current.data.empty()) current.data += '\n';
      }
      current.data += value;
      has_field = true;
    }
  }
  return out;
}

}  // namespace velkor::ai
