// Timestamps as they travel: ISO 8601 in UTC with milliseconds ("2026-12-14T09:30:00.123Z").
// Pure functions; thread-safe.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace velkor {

std::string iso_timestamp(std::chrono::system_clock::time_point at);

// Reads "2026-12-14T10:30:00+01:00", "2026-12-14 09:30:00.5", "2026-12-14T09:30Z" and
// the like (no zone means UTC) and writes the instant in the form above, so that
// stored and compared timestamps agree as texts. nullopt when the text is no timestamp.
std::optional<std::string> normalize_timestamp(std::string_view text);

// The instant of such a text; nullopt when it is no timestamp.
std::optional<std::chrono::system_clock::time_point> parse_timestamp(std::string_view text);

}  // namespace velkor
