// The providers the AI service talks to, their default models and wire formats, and
// the data areas a key may be allowed to see. Plain tables; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace velkor::ai {

enum class WireFormat { ChatCompletions, Messages };

struct Provider {
  std::string_view key;    // "openai"
  std::string_view label;  // "OpenAI (GPT)"
  std::string_view fast;
  std::string_view smart;
  std::string_view embed;     // "" when the provider has no embeddings
  std::string_view base_url;  // up to and including the version ("…/v1")
  WireFormat format;
};

// The provider of that key; other values get the openai defaults (format included),
// as keys of unknown providers are read. Use is_provider to refuse them on input.
const Provider& provider(std::string_view key);
bool is_provider(std::string_view key);

// The data area a call's `module` belongs to: data areas map to themselves, feature
// keys through one table ("projects" → "tasks"). Error "bad_request" for unknown names.
Result<std::string> data_area(std::string_view module);
// Every data area key, in display order (the default of `allowed_data`).
const std::vector<std::string>& data_areas();
// The rights module whose view right a caller needs for this data area; "" for none.
std::string_view role_module(std::string_view data_area);

}  // namespace velkor::ai
