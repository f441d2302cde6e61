// One model request and its answer as plain records, and the adapter interface that
// turns them into a provider's wire format and back. Adapters are stateless and
// thread-safe; they know no sockets: the service sends what they build.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/http_client.h"
#include "common/json_fields.h"
#include "common/result.h"

namespace velkor::ai {

struct Part {
  std::string type;  // "text" or "image"
  std::string text;
  std::string media_type;   // image: "image/png"
  std::string data_base64;  // image bytes, base64
};

struct Message {
  std::string role;  // "user" or "assistant"
  std::vector<Part> parts;
};

struct ModelRequest {
  std::string model;
  std::string system;
  std::vector<Message> messages;
  std::optional<double> temperature;
  int max_tokens = 1024;
  std::optional<Json> schema;  // structured output: the JSON schema the answer must follow
  bool stream = true;
};

struct ModelReply {
  std::string text;  // with a schema: the JSON text of the answer
  int64_t tokens_in = 0;
  int64_t tokens_out = 0;
  std::string stop;  // "fertig", "laenge" (cut at max_tokens), "verweigert" (refused)
};

// What to send: a path below the provider's base address, headers and the body.
struct WireCall {
  std::string path;
  std::string method = "POST";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

struct Embeddings {
  std::vector<std::vector<double>> vectors;
  int64_t tokens_in = 0;
};

class Adapter {
 public:
  virtual ~Adapter() = default;
  virtual WireCall request(const ModelRequest& r, const std::string& secret) const = 0;
  // Reads a 2xx answer, plain JSON or a stream of server-sent events. A stream without
  // its final event is an error ("ai_cut"), never a partial answer; unreadable bodies
  // give "ai_unreadable".
  virtual Result<ModelReply> read(const HttpReply& reply) const = 0;
  // Embeddings: nullopt from embeddings_request when the format has none.
  virtual std::optional<WireCall> embeddings_request(const std::string& model, const std::vector<std::string>& texts,
                                                     const std::string& secret) const = 0;
  virtual Result<Embeddings> read_embeddings(const HttpReply& reply, size_t count) const = 0;
  // A cheap authenticated request that proves a key works.
  virtual WireCall key_probe(const std::string& model, const std::string& secret) const = 0;
};

const Adapter& chat_completions_adapter();
const Adapter& messages_adapter();

}  // namespace velkor::ai
