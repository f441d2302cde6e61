/*
 * Turns token counts into a cost in ten-thousandths of a euro, using a price document embedded at
 * build time and parsed once on first use. A model's own entry wins; otherwise the entry of the
 * given class is used, or "smart" when that class is absent, and the result is flagged as
 * estimated.
 */
#include "ai/prices.h"

#include <cmath>

#include "common/json_reader.h"

namespace velkor::ai {

extern const std::string_view kPricesJson;  // preise.json, embedded by the build

namespace {

const nlohmann::json& prices() {
  // A function-local static, so parsing happens on the first call only and concurrent first
  // callers still see one initialisation.
  static const nlohmann::json doc = read_json_or_discarded(kPricesJson);
  return doc;
}

}  // namespace

Cost cost_of(std::string_view model, std::string_view tier, int64_t tokens_in, int64_t tokens_out) {
  const auto& doc = prices();
  const nlohmann::json* entry = nullptr;
  bool estimated = false;
  if (doc.is_object() && doc["modelle"].contains(std::string(model))) {
    entry = &doc["modelle"][std::string(model)];
  } else if (doc.is_object()) {
    std::string cls = doc["klassen"].contains(std::string(tier)) ? std::string(tier) : "smart";
    entry = &doc["klassen"][cls];
    estimated = true;
  }
  // Reached only when the document is not a JSON object: cost zero, marked as estimated.
  if (!entry) return Cost{0, true};
  // euros per million tokens → ten-thousandths of a euro: × 10 000 / 1 000 000.
  double micro = (static_cast<double>(tokens_in) * entry->value("ein", 0.0) +
                  static_cast<double>(tokens_out) * entry->value("aus", 0.0)) /
                 100.0;
  // The quotient is rounded to the nearest unit, e.g. 1 000 input tokens at 0.14 give 1 000 × 0.14
  // / 100 = 1.4 → 1.
  return Cost{static_cast<int64_t>(std::llround(micro)), estimated};
}

}  // namespace velkor::ai
