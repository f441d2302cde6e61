// A small blocking HTTP client for outside services (captcha check, range service, AI
// providers), on libcurl. Thread-safe: each call has its own handle.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"

namespace velkor {

struct HttpReply {
  long status = 0;
  std::string body;
  std::string content_type;
  std::string retry_after;  // the Retry-After header as sent, or ""
};

// POST of an application/x-www-form-urlencoded body. Errors "http_failed" (German
// message, transport detail) when no answer arrives within the time limit.
Result<HttpReply> http_post_form(const std::string& url, const std::vector<std::pair<std::string, std::string>>& fields,
                                 std::chrono::milliseconds timeout);

// One request with the limits an outside service must keep to. Redirects are never
// followed (a 3xx is an answer like any other).
struct HttpCall {
  std::string method = "POST";
  std::string url;  // http or https only
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::chrono::steady_clock::time_point deadline;  // the whole call, connecting included
  std::chrono::milliseconds idle_limit{15000};     // longest silence while waiting for bytes
  size_t max_bytes = 8u << 20;                     // answer body cap
  // Connect to this address instead of resolving the host again (an address checked
  // beforehand); the host name still travels in Host and TLS.
  std::string connect_address;
  // Receives the body as it arrives (streamed answers); the body is kept all the same.
  std::function<void(std::string_view chunk)> on_data;
};

// Sends the call and returns the answer, whatever its status. Errors, each with a
// German message and the transport's detail: "http_deadline" (the deadline passed),
// "http_idle" (no byte for idle_limit), "http_too_large" (body over max_bytes),
// "http_failed" (no connection, connection dropped, bad address).
Result<HttpReply> http_call(const HttpCall& call);

}  // namespace velkor
