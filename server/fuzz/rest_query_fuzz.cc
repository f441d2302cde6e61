// libFuzzer target: any bytes as the query string and Prefer header of a /rest/v1
// request, split and percent-decoded as the transport does, then parsed once with the
// default limits and once with tiny ones (so that every limit is reached). Input:
// first byte picks the method, up to the first newline is the Prefer header, the rest
// is the query string. Errors must be PGRST100/PGRST117 with a message in valid UTF-8
// (it quotes the input through grammar::excerpt).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/http/percent_decode.h"
#include "platform/rest/rest_parser.h"
#include "server/fuzz/fuzz_checks.h"

namespace {

using velkor::fuzz::require;
using velkor::fuzz::require_json_text;

// name=value pairs of a query string; false when a part is no valid escape (the
// transport answers 400 before the parser sees it).
bool split_query(std::string_view query, std::vector<std::pair<std::string, std::string>>& out) {
  auto decode = [](std::string_view part, std::string& into) {
    std::string plus(part);
    for (char& c : plus)
      if (c == '+') c = ' ';
    auto decoded = velkor::http::percent_decode(plus);
    if (!decoded) return false;
    into = std::move(decoded).value();
    return true;
  };
  while (!query.empty()) {
    size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    size_t eq = pair.find('=');
    std::string name, value;
    if (!decode(pair.substr(0, eq), name)) return false;
    if (eq != std::string_view::npos && !decode(pair.substr(eq + 1), value)) return false;
    out.emplace_back(std::move(name), std::move(value));
  }
  return true;
}

void parse(std::string_view method, const std::vector<std::pair<std::string, std::string>>& params,
           std::string_view prefer, const velkor::rest::ParseLimits& limits) {
  auto parsed = velkor::rest::parse_rest_query(method, params, prefer, limits);
  if (parsed) return;
  const auto& e = parsed.error();
  require(e.code == "PGRST100" || e.code == "PGRST117", "a parse error is PGRST100 or PGRST117");
  require_json_text(e.message, "message");  // holds an excerpt of the input
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static constexpr std::string_view kMethods[] = {"GET", "HEAD", "POST", "PATCH", "PUT", "DELETE", "OPTIONS"};
  const std::string_view method = kMethods[data[0] % std::size(kMethods)];
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  size_t newline = rest.find('\n');
  std::string_view prefer = rest.substr(0, newline);
  std::string_view query = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);

  std::vector<std::pair<std::string, std::string>> params;
  if (!split_query(query, params)) return 0;
  parse(method, params, prefer, {});
  parse(method, params, prefer,
        velkor::rest::ParseLimits{.max_depth = 2, .max_list_items = 3, .max_select_items = 4, .max_query_bytes = 64});
  (void)velkor::rest::parse_prefer(prefer);
  return 0;
}
