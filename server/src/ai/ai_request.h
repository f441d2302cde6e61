// The request of the function `ai`, read and checked: every field's type and size,
// the module's data area, the schema's readability. Pure; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ai/wire.h"
#include "common/json_fields.h"
#include "common/result.h"

namespace velkor::ai {

struct AiRequest {
  std::string workspace_id;
  std::string module;     // as sent (feature key or data area)
  std::string data_area;  // what the key must allow
  std::string task;
  std::string tier = "fast";
  std::string system;
  std::vector<Message> messages;
  std::optional<Json> schema;
  std::optional<int> max_tokens;
  std::optional<double> temperature;
  std::string lauf_id;
  std::string anfrage_id;
  std::vector<std::string> embed_texts;  // task "embed"
  bool has_images = false;
  size_t text_bytes = 0;  // everything the model reads, for the worst-case cost
};

// Error "bad_request" with a German message naming the field.
Result<AiRequest> read_request(const Json& body);

}  // namespace velkor::ai
