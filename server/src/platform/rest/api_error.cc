/*
 * Turns error codes into HTTP answers. status_for_code looks the code up in a fixed table.
 * error_response builds the standard JSON error body from an Error through http::json_error.
 * refusal picks a body shape by the request path's prefix, so each route's client library finds
 * its message.
 */
#include "platform/rest/api_error.h"

#include <map>
#include <nlohmann/json.hpp>

namespace velkor::rest {

// Codes that are not in the table fall back to 400. For example, 23505 gives 409, and an unlisted
// code gives 400.
int status_for_code(std::string_view code, bool signed_in) {
  static const std::map<std::string_view, int> kStatus = {
      {"PGRST100", 400}, {"PGRST102", 400}, {"PGRST103", 416}, {"PGRST116", 406}, {"PGRST202", 404}, {"PGRST204", 400},
      {"PGRST205", 404}, {"PGRST301", 401}, {"PGRST302", 401}, {"PGRST303", 401}, {"PGRST105", 405}, {"PGRST106", 406},
      {"42703", 400},    {"42P01", 404},    {"42883", 404},    {"23505", 409},    {"23503", 409},    {"23502", 400},
      {"23514", 400},    {"22P02", 400},    {"22023", 400},    {"P0001", 400},    {"25006", 405},    {"57014", 500},
      {"XX000", 500},    {"413", 413},      {"42P10", 400},    {"22021", 400},    {"22001", 400},
  };
  // This code is checked before the table because its status depends on the caller: 403 when
  // signed in, 401 when not.
  if (code == "42501") return signed_in ? 403 : 401;
  auto it = kStatus.find(code);
  return it == kStatus.end() ? 400 : it->second;
}

http::HttpResponse error_response(const Error& e, bool signed_in) {
  std::optional<std::string> details;
  // Technical details of internal failures stay in the log.
  if (!e.detail.empty() && e.code != "XX000") details = e.detail;
  // XX000 maps to 500 in the table, so internal failures go out with that status but without their
  // detail.
  return http::json_error(status_for_code(e.code, signed_in), e.code, e.message, details);
}

// The prefixes are tested in order and the first match wins. Any other path gets the default
// json_error shape. The storage shape carries the status as a string, for example "413".
http::HttpResponse refusal(std::string_view path, int status, std::string_view code, std::string_view message) {
  using nlohmann::json;
  if (path.starts_with("/functions/")) return http::json_response(status, json{{"error", message}, {"code", code}});
  if (path.starts_with("/auth/"))
    return http::json_response(status, json{{"code", code}, {"error_code", code}, {"msg", message}});
  if (path.starts_with("/storage/"))
    return http::json_response(status,
                               json{{"statusCode", std::to_string(status)}, {"error", code}, {"message", message}});
  return http::json_error(status, code, message);
}

}  // namespace velkor::rest
