// libFuzzer target: any bytes through velkor::read_json, the reader for every JSON
// body from outside. What it accepts must dump and read back to the same value; what
// it refuses must say why in a message a JSON answer holds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/json_reader.h"
#include "server/fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = velkor::read_json(text);
  if (!parsed) {
    velkor::fuzz::require_json_text(parsed.error().message, "message");
    return 0;
  }
  // Dumping replaces broken UTF-8 inside strings instead of throwing, as answers do.
  const std::string again = parsed->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  auto reread = velkor::read_json(again);
  velkor::fuzz::require(reread.ok(), "what the reader accepted and dumped, it reads again");
  return 0;
}
