// The records that cross between the HTTP transport and the request logic: a parsed
// HttpRequest in, an HttpResponse out. Plain values with no socket behind them, so the
// logic is tested without a network. Safe to share read-only between threads.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"

namespace velkor::http {

struct HttpRequest {
  std::string method;        // as sent, e.g. "GET"; HEAD reaches the handler as "HEAD"
  std::string target;        // raw request target, e.g. "/rest/v1/a%20b?select=id"
  std::string path;          // raw path: target up to '?', still percent-encoded
  std::string decoded_path;  // path with %XX decoded
  std::string query;         // raw query string after '?', without the '?'; "" if none
  // Query pairs in the order sent, names and values form-decoded ('+' is a space, %XX a byte). A part
  // without '=' gives an empty value; empty parts ("a=1&&b=2") are skipped.
  std::vector<std::pair<std::string, std::string>> query_params;
  std::vector<std::pair<std::string, std::string>> headers;  // in order, names as sent
  std::string body;
  std::string remote_address;  // peer IP as text, e.g. "127.0.0.1" or "::1"
  std::string id;              // unique per request within this process, for the logs

  // Value of the first header with this name, compared case-insensitively; nullopt if
  // absent. The view points into this request.
  std::optional<std::string_view> header(std::string_view name) const;
  // Decoded value of the first query parameter with this exact name; nullopt if absent.
  std::optional<std::string_view> query_param(std::string_view name) const;
};

struct HttpResponse {
  int status = 200;
  std::string content_type;  // sent as Content-Type unless empty
  // Extra headers in order; a name may repeat (Set-Cookie). Content-Length, Connection
  // and Transfer-Encoding are set by the transport and must not be given here.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// Fills target, path, decoded_path, query and query_params from a raw request target.
// Error "bad_percent_escape" (German message) when the path or a query part holds a
// malformed %-sequence; the request is then left partly filled.
Status set_target(HttpRequest& request, std::string_view target);

// A JSON body with Content-Type "application/json; charset=utf-8". Strings that are not
// valid UTF-8 are sent with U+FFFD in place of the bad bytes instead of failing.
HttpResponse json_response(int status, const nlohmann::json& body);

// The error shape every client of the REST layer expects:
// {"code": ..., "message": ..., "details": ... | null, "hint": ... | null}.
HttpResponse json_error(int status, std::string_view code, std::string_view message,
                        std::optional<std::string> details = std::nullopt,
                        std::optional<std::string> hint = std::nullopt);

// A byte count for German messages: "25 MiB", "1,5 MiB", "16 KiB", "100 Byte".
std::string size_text(uint64_t bytes);

}  // namespace velkor::http
