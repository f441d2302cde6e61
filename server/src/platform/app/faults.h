// Fault injection for tests of the interface's failure handling. Only when the setting
// test_faults is on does a request carry its own fault, in the header x-velkor-fault
// or the query parameter velkor_fault:
//   delay:MS    answer normally after MS milliseconds (at most 30 000)
//   timeout     the statement time-out (57014) as the database would report it
//   status:NNN  a JSON error with that status (500–599)
//   html:NNN    an HTML error page with that status (500–599), as a proxy would send
// WebSocket connections take `velkor_fault=drop:MS` (see RealtimeHub). Pure function
// apart from the delay; thread-safe.
#pragma once

#include <optional>

#include "platform/http/http_message.h"

namespace velkor::app {

// The answer to send instead of the real one; nullopt to go on (after any delay).
std::optional<http::HttpResponse> injected_fault(const http::HttpRequest& request);

}  // namespace velkor::app
