// Checks the fuzz targets make beyond "does not crash": every text that may reach a
// client inside a JSON answer must be valid UTF-8, or dumping the answer throws and the
// client gets a 500 instead of the 400 it deserves.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace velkor::fuzz {

// Aborts (a finding for libFuzzer) when `text` cannot go into a JSON answer.
inline void require_json_text(std::string_view text, const char* what) {
  try {
    (void)nlohmann::json(std::string(text)).dump();
  } catch (const nlohmann::json::exception& e) {
    std::fprintf(stderr, "%s is not valid UTF-8: %s\n", what, e.what());
    std::abort();
  }
}

inline void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "violated: %s\n", what);
  std::abort();
}

}  // namespace velkor::fuzz
