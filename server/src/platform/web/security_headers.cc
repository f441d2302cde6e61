#include "platform/web/security_headers.h"

#include <nlohmann/json.hpp>

namespace velkor::web {
namespace {

std::string join(std::string base, const std::vector<std::string>& extra) {
  for (const auto& e : extra) base += " " + e;
  return base;
}

}  // namespace

std::string origin_of(std::string_view url) {
  size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::string(url);
  size_t host_end = url.find('/', scheme_end + 3);
  return std::string(url.substr(0, host_end));
}

std::string content_security_policy(const SecurityOptions& o) {
  std::string self_origin = origin_of(o.public_url);
  std::string ws_origin = self_origin;
  if (ws_origin.starts_with("https://")) ws_origin = "wss://" + ws_origin.substr(8);
  else if (ws_origin.starts_with("http://")) ws_origin = "ws://" + ws_origin.substr(7);
  std::vector<std::string> directives = {
      "default-src 'self'",
      join("script-src 'self' 'wasm-unsafe-eval'", o.script_src_extra),
      "style-src 'self' 'unsafe-inline'",
      "img-src 'self' data: blob: https:",
      "media-src 'self' data: blob: https:",
      "font-src 'self' data:",
      join("connect-src 'self' " + self_origin + " " + ws_origin, o.connect_src_extra),
      join("frame-src 'self' blob:", o.frame_src_extra),
      "worker-src 'self' blob:",
      "manifest-src 'self'",
      "object-src 'none'",
      "base-uri 'none'",
      "form-action 'self'",
      "frame-ancestors 'none'",
  };
  // Over plain HTTP (a local installation) upgrading would break every request.
  if (o.public_url.starts_with("https://")) directives.push_back("upgrade-insecure-requests");
  std::string out;
  for (const auto& d : directives) out += (out.empty() ? "" : "; ") + d;
  return out;
}

void add_security_headers(http::HttpResponse& r, const SecurityOptions& o) {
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
  if (origin.empty()) return false;
  if (origin == origin_of(o.public_url)) return true;
  // The desktop program serves the interface under its own scheme; no web page can
  // carry that origin.
  if (origin == kDesktopOrigin) return true;
  for (const auto& a : o.allowed_origins)
    if (a == "*" || origin_of(a) == origin) return true;
  return false;
}

void add_cors_headers(http::HttpResponse& r, std::string_view origin, const SecurityOptions& o) {
  if (!origin_allowed(origin, o)) return;
  r.headers.emplace_back("Access-Control-Allow-Origin", std::string(origin));
  r.headers.emplace_back("Vary", "Origin");
  r.headers.emplace_back("Access-Control-Expose-Headers", "Content-Range, Content-Location, Location, Preference-Applied");
}

http::HttpResponse preflight(const http::HttpRequest& req, const SecurityOptions& o) {
  std::string origin(req.header("Origin").value_or(""));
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
