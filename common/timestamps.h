// The server's own timestamps: ISO 8601 in UTC with milliseconds ("2026-12-14T09:30:00.123Z").
#pragma once

#include <chrono>
#include <string>

namespace velkor::rest {

std::string iso_timestamp(std::chrono::system_clock::time_point at);
std::string now_iso();

}  // namespace velkor::rest
