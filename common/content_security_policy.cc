/*
 * Builds the content security policy text from a fixed list of directives, adding caller-supplied
 * sources to script-src, connect-src and frame-src. origin_of and websocket_origin derive such
 * source entries from configured URLs.
 */
#include "common/content_security_policy.h"

namespace velkor {
namespace {

std::string with(std::string directive, const std::vector<std::string>& extra) {
  for (const auto& e : extra)
    if (!e.empty()) directive += " " + e;
  return directive;
}

}  // namespace

std::string origin_of(std::string_view url) {
  size_t scheme_end = url.find("://");
  // A text without "://" has no scheme to measure from.
  if (scheme_end == std::string_view::npos) return std::string(url);
  size_t host_end = url.find_first_of("/?#", scheme_end + 3);
  return std::string(url.substr(0, host_end));
}

std::string websocket_origin(std::string_view o) {
  // Only the scheme prefix is swapped; anything after the host, such as a path, is copied
  // unchanged.
  if (o.starts_with("https://")) return "wss://" + std::string(o.substr(8));
  if (o.starts_with("http://")) return "ws://" + std::string(o.substr(7));
  return std::string(o);
}

std::string content_security_policy(const CspSources& s) {
  std::vector<std::string> directives = {
      "default-src 'self'",
      with("script-src 'self' 'wasm-unsafe-eval'", s.script),
      "style-src 'self' 'unsafe-inline'",
      "img-src 'self' data: blob: https:",
      "media-src 'self' data: blob: https:",
      "font-src 'self' data:",
      with("connect-src 'self'", s.connect),
      with("frame-src 'self' blob:", s.frame),
      "worker-src 'self' blob:",
      "manifest-src 'self'",
      "object-src 'none'",
      "base-uri 'none'",
      "form-action 'self'",
      "frame-ancestors 'none'",
  };
  // Over plain HTTP (a local installation) upgrading would break every request.
  if (s.upgrade_insecure) directives.push_back("upgrade-insecure-requests");
  std::string out;
  // The separator goes only between directives, so there is never a leading or trailing "; ".
  for (const auto& d : directives) out += (out.empty() ? "" : "; ") + d;
  return out;
}

}  // namespace velkor
