/*
 * Splits a raw request target into the path and query fields of HttpRequest, looks up headers and
 * query parameters, and builds JSON and error responses plus German size texts. set_target fills
 * the raw fields first, then decodes the path and splits the query into pairs, so a decode error
 * leaves the request partly filled. header and query_param scan their vectors in order and return
 * views into the request's own strings.
 */
#include "platform/http/http_message.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/http/percent_decode.h"

namespace velkor::http {
namespace {

// Header names are ASCII tokens; a locale-free fold is enough.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The size check comes first, so a prefix such as "Content-Typ" never matches "Content-Type".
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

}  // namespace

std::optional<std::string_view> HttpRequest::header(std::string_view name) const {
  for (const auto& [n, v] : headers)
    if (iequals(n, name)) return std::string_view(v);
  return std::nullopt;
}

std::optional<std::string_view> HttpRequest::query_param(std::string_view name) const {
  for (const auto& [n, v] : query_params)
    if (n == name) return std::string_view(v);
  return std::nullopt;
}

Status set_target(HttpRequest& request, std::string_view target) {
  request.target = std::string(target);
  // With no '?', q is npos and substr(0, npos) keeps the whole target as the path.
  size_t q = target.find('?');
  request.path = std::string(target.substr(0, q));
  request.query = q == std::string_view::npos ? std::string() : std::string(target.substr(q + 1));
  // Cleared so that calling set_target again on the same request does not append to the old pairs.
  request.query_params.clear();

  auto path = percent_decode(request.path);
  if (!path.ok()) return path.error();
  request.decoded_path = std::move(path).value();

  // Queries are form-encoded, as browsers and the client library write them: '+' is a
  // space and a real plus travels as %2B.
  auto form_decode = [](std::string_view part) {
    std::string text(part);
    // '+' becomes a space before percent-decoding, so x+y%2Bz turns into "x y+z": the escaped plus
    // only appears after this step.
    for (char& c : text)
      if (c == '+') c = ' ';
    return percent_decode(text);
  };
  std::string_view rest = request.query;
  while (!rest.empty()) {
    size_t amp = rest.find('&');
    std::string_view part = rest.substr(0, amp);
    // Without a further '&', rest becomes empty and the loop ends after this part.
    rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
    if (part.empty()) continue;
    // Only the first '=' splits, so y=a=b gives name y and value a=b. With no '=', the whole part
    // is the name and the value is empty.
    size_t eq = part.find('=');
    auto name = form_decode(part.substr(0, eq));
    if (!name.ok()) return name.error();
    auto value = form_decode(eq == std::string_view::npos ? std::string_view() : part.substr(eq + 1));
    if (!value.ok()) return value.error();
    request.query_params.emplace_back(std::move(name).value(), std::move(value).value());
  }
  return ok_status();
}

HttpResponse json_response(int status, const nlohmann::json& body) {
  HttpResponse response;
  response.status = status;
  response.content_type = "application/json; charset=utf-8";
  // Output is compact (indent -1), and the replace handler puts U+FFFD in place of invalid UTF-8
  // instead of throwing.
  response.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return response;
}

HttpResponse json_error(int status, std::string_view code, std::string_view message, std::optional<std::string> details,
                        std::optional<std::string> hint) {
  // details and hint start as null, so all four keys are always present.
  nlohmann::json body = {{"code", code}, {"message", message}, {"details", nullptr}, {"hint", nullptr}};
  if (details) body["details"] = std::move(*details);
  if (hint) body["hint"] = std::move(*hint);
  return json_response(status, body);
}

std::string size_text(uint64_t bytes) {
  auto scaled = [](uint64_t value, uint64_t unit, const char* name) {
    char buf[48];
    // Exact multiples print as integers (25 MiB). Other values get one decimal whose point is then
    // swapped for the German comma: 1536 bytes gives 1.5, then "1,5 KiB".
    if (value % unit == 0)
      std::snprintf(buf, sizeof buf, "%llu %s", static_cast<unsigned long long>(value / unit), name);
    else
      std::snprintf(buf, sizeof buf, "%.1f %s", static_cast<double>(value) / static_cast<double>(unit), name);
    std::string text = buf;
    if (auto dot = text.find('.'); dot != std::string::npos) text[dot] = ',';
    return text;
  };
  if (bytes >= 1024 * 1024) return scaled(bytes, 1024 * 1024, "MiB");
  if (bytes >= 1024) return scaled(bytes, 1024, "KiB");
  return std::to_string(bytes) + " Byte";
}

}  // namespace velkor::http
