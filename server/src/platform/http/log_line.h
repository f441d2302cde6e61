// Log lines of the HTTP transport as key=value pairs that log tools split on spaces.
// Access lines keep only what is safe to keep: raw path, the names of query parameters,
// status, sizes and timing — never bodies, query values or header values (tokens).
// Pure functions; thread-safe.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace velkor::http {

struct AccessRecord {
  std::chrono::system_clock::time_point at;
  std::string_view id;
  std::string_view method;  // empty when the request head could not be read
  std::string_view target;  // raw request target; only its path and query names are kept
  int status = 0;
  uint64_t body_bytes = 0;  // response body bytes
  std::chrono::steady_clock::duration took{};
};

// E.g. "ts=2025-03-01T09:30:00.123Z id=… method=GET path=/rest/v1/contacts
// query_keys=select,order status=200 bytes=123 ms=1.2" (one line). Bytes outside
// printable ASCII and the separators ' ', ',', '=', '"', '\' are written as %XX so a
// crafted path cannot forge fields or lines.
std::string format_access_line(const AccessRecord& record);

// "ts=… level=error id=… msg=\"…\"" with quotes, backslashes and control bytes in
// the text escaped, so one event stays one line.
std::string format_error_line(std::chrono::system_clock::time_point at, std::string_view id, std::string_view text);

// The instant in UTC with milliseconds: "2025-03-01T09:30:00.123Z".
std::string format_log_time(std::chrono::system_clock::time_point at);

}  // namespace velkor::http
