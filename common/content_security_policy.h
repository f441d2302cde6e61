// The content security policy of the interface, one text for the server that serves
// it to browsers and for the desktop program that serves it from its own scheme.
// Pure function; thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velkor {

struct CspSources {
  std::vector<std::string> script;   // beyond 'self' 'wasm-unsafe-eval': script hashes, captcha origin
  std::vector<std::string> connect;  // beyond 'self': the server and its WebSocket twin, outside services
  std::vector<std::string> frame;    // beyond 'self' blob:: the captcha origin
  bool upgrade_insecure = false;     // only when the server is reached over https
};

// Directives joined by "; "; empty sources are skipped.
std::string content_security_policy(const CspSources& sources);

// The origin of a URL: scheme, host and port ("https://a.example:8443/x?y" →
// "https://a.example:8443"); a text without "://" is returned unchanged.
std::string origin_of(std::string_view url);

// "https://a.example" → "wss://a.example", "http://…" → "ws://…"; other texts unchanged.
std::string websocket_origin(std::string_view http_origin);

}  // namespace velkor
