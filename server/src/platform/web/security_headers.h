// Headers that every answer of the interface carries: the content security policy
// and the hardening headers of the web deployment. CORS for the API routes. Pure
// functions over settings; thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/content_security_policy.h"
#include "platform/http/http_message.h"

namespace velkor::web {

struct SecurityOptions {
  std::string public_url;                      // the installation's own address
  std::vector<std::string> connect_src_extra;  // range service, captcha, update host, linked installations
  std::vector<std::string> script_src_extra;   // captcha origin, script hashes ('sha256-…')
  std::vector<std::string> frame_src_extra;    // captcha origin
  std::vector<std::string> allowed_origins;    // CORS, besides the public URL
};

std::string content_security_policy(const SecurityOptions& options);

// Adds the policy and the hardening headers to an answer of the interface.
void add_security_headers(http::HttpResponse& response, const SecurityOptions& options);

using velkor::origin_of;  // scheme, host and port of a URL

// The origin of the interface inside the desktop program.
inline constexpr std::string_view kDesktopOrigin = "velkor://app";

// The Origin header is allowed when it equals the public URL's origin, the desktop
// program's origin or one of the allowed origins. An allowed origin gets the CORS answer headers.
bool origin_allowed(std::string_view origin, const SecurityOptions& options);
void add_cors_headers(http::HttpResponse& response, std::string_view origin, const SecurityOptions& options);
// The answer to a CORS preflight (OPTIONS): 204 with the allowed methods and headers,
// or 403 when the origin is not allowed.
http::HttpResponse preflight(const http::HttpRequest& request, const SecurityOptions& options);

}  // namespace velkor::web
