// Test support: loads a shared case table (JSON) from the source tree.
#pragma once

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>

#include "common/source_dir.h"

namespace velkor::testing {

inline nlohmann::json load_cases(const std::string& relative_path) {
  std::ifstream in(std::string(source_dir()) + "/" + relative_path);
  if (!in) throw std::runtime_error("case file missing: " + relative_path);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return nlohmann::json::parse(buffer.str());
}

}  // namespace velkor::testing
