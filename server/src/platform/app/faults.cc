/*
 * Each request may carry one fault spec, tried against the forms in a fixed order; the first that
 * matches decides, and anything unmatched lets the request go on untouched. number_after accepts a
 * form only when everything after its prefix is one decimal integer, so "delay:5x" or a bare
 * "status:" match nothing.
 */
#include "platform/app/faults.h"

#include <algorithm>
#include <charconv>
#include <thread>

namespace velkor::app {
namespace {

std::optional<int> number_after(std::string_view spec, std::string_view prefix) {
  if (spec.substr(0, prefix.size()) != prefix) return std::nullopt;
  std::string_view digits = spec.substr(prefix.size());
  int n = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return n;
}

}  // namespace

std::optional<http::HttpResponse> injected_fault(const http::HttpRequest& request) {
  std::optional<std::string_view> spec = request.header("x-velkor-fault");
  // The header wins: the query parameter is read only when the header is absent, so an empty
  // header means no fault even if the parameter is set.
  if (!spec) spec = request.query_param("velkor_fault");
  if (!spec || spec->empty()) return std::nullopt;
  if (auto ms = number_after(*spec, "delay:")) {
    // A negative delay such as "delay:-5" parses to -5 and is clamped to no wait; "delay:90000"
    // waits 30 seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp(*ms, 0, 30'000)));
    return std::nullopt;
  }
  if (*spec == "timeout") return http::json_error(500, "57014", "canceling statement due to statement timeout");
  if (auto status = number_after(*spec, "status:"); status && *status >= 500 && *status <= 599)
    return http::json_error(*status, std::to_string(*status), "Eingespielter Serverfehler.");
  if (auto status = number_after(*spec, "html:"); status && *status >= 500 && *status <= 599) {
    http::HttpResponse r;
    r.status = *status;
    r.content_type = "text/html; charset=utf-8";
    r.body = "<html><head><title>" + std::to_string(*status) + " Bad Gateway</title></head><body><center><h1>" +
             std::to_string(*status) + " Bad Gateway</h1></center><hr><center>proxy</center></body></html>";
    return r;
  }
  return std::nullopt;
}

}  // namespace velkor::app
