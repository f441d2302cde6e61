// libFuzzer target: any bytes as an upload's Content-Type (up to the first newline)
// and body (the rest). The parts must point into the body; a refusal is bad_multipart.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/storage/multipart.h"
#include "server/fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using velkor::fuzz::require;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t newline = input.find('\n');
  if (newline == std::string_view::npos) return 0;
  const std::string_view content_type = input.substr(0, newline);
  const std::string_view body = input.substr(newline + 1);

  auto boundary = velkor::storage::form_boundary(content_type);
  if (!boundary) return 0;
  auto parts = velkor::storage::parse_form(body, *boundary);
  if (!parts) {
    require(parts.error().code == "bad_multipart", "a refused body is bad_multipart");
    return 0;
  }
  const std::less_equal<const char*> le;
  for (const auto& part : *parts)
    require(le(body.data(), part.body.data()) && le(part.body.data() + part.body.size(), body.data() + body.size()),
            "a part lies inside the body");
  return 0;
}
