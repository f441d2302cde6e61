/*
 * Builds the response headers of the web interface and decides CORS, all from one SecurityOptions
 * value. content_security_policy derives the policy sources from the public URL and the extra
 * lists and hands them to the common policy builder; add_security_headers appends that policy
 * together with fixed hardening headers. origin_allowed is the single CORS gate: add_cors_headers
 * and preflight both go through it, so an origin it refuses gets neither CORS headers nor a 204
 * preflight.
 */
#include "platform/web/security_headers.h"

#include <nlohmann/json.hpp>

#include "common/content_security_policy.h"

namespace velkor::web {

std::string content_security_policy(const SecurityOptions& o) {
  std::string self_origin = origin_of(o.public_url);
  CspSources sources;
  sources.script = o.script_src_extra;
  // The interface may connect to its own origin and to the websocket form of it, both derived from
  // public_url so they change together.
  sources.connect = {self_origin, websocket_origin(self_origin)};
  sources.connect.insert(sources.connect.end(), o.connect_src_extra.begin(), o.connect_src_extra.end());
  sources.frame = o.frame_src_extra;
  sources.upgrade_insecure = o.public_url.starts_with("https://");
  return velkor::content_security_policy(sources);
}

void add_security_headers(http::HttpResponse& r, const SecurityOptions& o) {
  // Headers are appended, not replaced, so calling this twice on one response repeats every
  // header.
  r.headers.emplace_back("Content-Security-Policy", content_security_policy(o));
  r.headers.emplace_back("Strict-Transport-Security", "max-age=63072000; includeSubDomains; preload");
  r.headers.emplace_back("X-Content-Type-Options", "nosniff");
  r.headers.emplace_back("X-Frame-Options", "DENY");
  r.headers.emplace_back("Referrer-Policy", "no-referrer");
  r.headers.emplace_back("Permissions-Policy",
                         "camera=(), microphone=(), geolocation=(), payment=(), usb=(), serial=(), midi=()");
  r.headers.emplace_back("Cross-Origin-Opener-Policy", "same-origin-allow-popups");
  r.headers.emplace_back("Cross-Origin-Resource-Policy", "same-origin");
  r.headers.emplace_back("X-Permitted-Cross-Domain-Policies", "none");
}

bool origin_allowed(std::string_view origin, const SecurityOptions& o) {
  // An empty Origin never passes, not even when "*" is configured.
  if (origin.empty()) return false;
  if (origin == origin_of(o.public_url)) return true;
  // The desktop program serves the interface under its own scheme; no web page can
  // carry that origin.
  if (origin == kDesktopOrigin) return true;
  // A "*" entry admits every non-empty origin; any other entry is reduced with origin_of first, so
  // an entry that carries a path still matches the bare Origin header.
  for (const auto& a : o.allowed_origins)
    if (a == "*" || origin_of(a) == origin) return true;
  return false;
}

void add_cors_headers(http::HttpResponse& r, std::string_view origin, const SecurityOptions& o) {
  if (!origin_allowed(origin, o)) return;
  // The concrete origin is echoed instead of "*", and Vary: Origin keeps caches from handing one
  // origin's answer to another.
  r.headers.emplace_back("Access-Control-Allow-Origin", std::string(origin));
  r.headers.emplace_back("Vary", "Origin");
  r.headers.emplace_back("Access-Control-Expose-Headers",
                         "Content-Range, Content-Location, Location, Preference-Applied");
}

http::HttpResponse preflight(const http::HttpRequest& req, const SecurityOptions& o) {
  std::string origin(req.header("Origin").value_or(""));
  // A request without an Origin header arrives here as "" and is refused with 403.
  if (!origin_allowed(origin, o)) return http::json_error(403, "cors", "Herkunft nicht erlaubt.");
  http::HttpResponse r;
  r.status = 204;
  add_cors_headers(r, origin, o);
  r.headers.emplace_back("Access-Control-Allow-Methods", "GET, HEAD, POST, PATCH, PUT, DELETE, OPTIONS");
  // Only header names travel here; echoing them is what clients expect.
  std::string asked(req.header("Access-Control-Request-Headers").value_or(""));
  r.headers.emplace_back("Access-Control-Allow-Headers",
                         asked.empty() ? "authorization, apikey, content-type, prefer, range, x-client-info" : asked);
  r.headers.emplace_back("Access-Control-Max-Age", "600");
  return r;
}

}  // namespace velkor::web
