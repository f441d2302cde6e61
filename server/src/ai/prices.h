// What a call costs: prices per model from preise.json (euros per million tokens),
// unknown models by their class, in the unit of this subsystem: ten-thousandths of a
// euro ("micro"). Loaded once; thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velkor::ai {

struct Cost {
  int64_t micro = 0;
  bool estimated = false;  // no price stored for the model: estimated by its class
};

// `tier` is "fast", "smart" or "embed" (the class of an unknown model).
Cost cost_of(std::string_view model, std::string_view tier, int64_t tokens_in, int64_t tokens_out);

}  // namespace velkor::ai
