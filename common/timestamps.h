// Timestamps as they travel: ISO 8601 in UTC with milliseconds ("2026-12-14T09:30:00.123Z").
// Pure functions; thread-safe.
#pragma once

#include <chrono>
#include <string>

namespace velkor {

std::string iso_timestamp(std::chrono::system_clock::time_point at);
std::string now_iso();

}  // namespace velkor
