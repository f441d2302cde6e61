// A small blocking HTTP client for outside services (captcha check, range service),
// on libcurl. Thread-safe: each call has its own handle.
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "common/result.h"

namespace velkor {

struct HttpReply {
  long status = 0;
  std::string body;
};

// POST of an application/x-www-form-urlencoded body. Errors "http_failed" (German
// message, transport detail) when no answer arrives within the time limit.
Result<HttpReply> http_post_form(const std::string& url, const std::vector<std::pair<std::string, std::string>>& fields,
                                 std::chrono::milliseconds timeout);

}  // namespace velkor
