// The messages format (anthropic): POST …/messages with x-api-key; structured output
// as a forced tool whose input is the answer.
#include "ai/sse.h"
#include "ai/wire.h"
#include "common/json_reader.h"

namespace velkor::ai {
namespace {

// The forced tool's name; the tools entry and tool_choice both use it, so they must agree.
constexpr const char* kToolName = "antwort";

Error unreadable(const std::string& detail) {
  return make_error("ai_unreadable", "Die Antwort des Anbieters war nicht lesbar.", detail);
}

// "max_tokens" gives "laenge" and "refusal" gives "verweigert"; every other reason, "tool_use" and
// a missing one included, counts as "fertig".
std::string stop_of(const Json& reason) {
  if (reason == "max_tokens") return "laenge";
  if (reason == "refusal") return "verweigert";
  return "fertig";
}

class MessagesFormat final : public Adapter {
 public:
  // The system prompt is a top-level field, not a message, and every message carries an array of
  // blocks even when it is text only, with images as a base64 source plus media type.
  WireCall request(const ModelRequest& r, const std::string& secret) const override {
    Json body{{"model", r.model}, {"max_tokens", r.max_tokens}, {"stream", r.stream}};
    if (!r.system.empty()) body["system"] = r.system;
    Json messages = Json::array();
    for (const auto& m : r.messages) {
      Json content = Json::array();
      for (const auto& p : m.parts) {
        if (p.type == "text")
          content.push_back({{"type", "text"}, {"text", p.text}});
        else
          content.push_back({{"type", "image"},
                             {"source", {{"type", "base64"}, {"media_type", p.media_type}, {"data", p.data_base64}}}});
      }
      messages.push_back({{"role", m.role}, {"content", content}});
    }
    body["messages"] = std::move(messages);
    if (r.temperature) body["temperature"] = *r.temperature;
    // Structured output: one tool whose input_schema is the caller's schema unchanged, and
    // tool_choice forces the model to call it, so the answer comes back as that tool's input.
    if (r.schema) {
      body["tools"] = Json::array({{{"name", kToolName},
                                    {"description", "Gib die Antwort genau in dieser Struktur zurück."},
                                    {"input_schema", *r.schema}}});
      body["tool_choice"] = {{"type", "tool"}, {"name", kToolName}};
    }
    return WireCall{"/messages", "POST", headers(secret), body.dump()};
  }

  Result<ModelReply> read(const HttpReply& reply) const override {
    ModelReply out;
    if (reply.content_type.find("text/event-stream") == std::string::npos) {
      auto doc = read_json(reply.body);
      if (!doc || !doc->is_object()) return unreadable("kein JSON");
      // Text blocks are joined in order; a tool_use block replaces the text with its input
      // serialized as JSON, so with a schema the reply is that JSON document.
      for (const auto& block : doc->value("content", Json::array())) {
        if (block.value("type", "") == "text") out.text += block.value("text", "");
        if (block.value("type", "") == "tool_use") out.text = block.value("input", Json::object()).dump();
      }
      out.stop = stop_of(doc->value("stop_reason", Json()));
      const Json& usage = doc->value("usage", Json::object());
      // A missing usage object or count gives 0.
      out.tokens_in = usage.value("input_tokens", int64_t{0});
      out.tokens_out = usage.value("output_tokens", int64_t{0});
      return out;
    }
    bool done = false;
    Json reason;
    // Events are told apart by the type inside their JSON, not by the event line; ping,
    // content_block_start and content_block_stop change nothing.
    for (const auto& ev : parse_sse(reply.body)) {
      auto doc = read_json(ev.data);
      if (!doc || !doc->is_object()) return unreadable("Ereignis ohne JSON");
      std::string type = doc->value("type", "");
      if (type == "error") return unreadable("Fehler im Strom");
      if (type == "message_start") {
        // message_start brings the input count and a first output count, which message_delta may
        // replace later.
        const Json& usage = (*doc)["message"].value("usage", Json::object());
        out.tokens_in = usage.value("input_tokens", int64_t{0});
        out.tokens_out = usage.value("output_tokens", int64_t{0});
      } else if (type == "content_block_delta") {
        const Json& delta = doc->value("delta", Json::object());
        if (delta.value("type", "") == "text_delta") out.text += delta.value("text", "");
        // Tool input arrives as partial JSON strings appended in order; only the whole
        // concatenation is a complete JSON document.
        if (delta.value("type", "") == "input_json_delta") out.text += delta.value("partial_json", "");
      } else if (type == "message_delta") {
        reason = doc->value("delta", Json::object()).value("stop_reason", Json());
        const Json& usage = doc->value("usage", Json::object());
        // Replaced only when present, so a message_delta without usage keeps the count from
        // message_start.
        if (usage.contains("output_tokens")) out.tokens_out = usage.value("output_tokens", int64_t{0});
      } else if (type == "message_stop") {
        done = true;
      }
    }
    // message_stop is the only mark of completeness; without it the collected text is discarded as
    // cut.
    if (!done) return make_error("ai_cut", "Die Antwort des Anbieters brach ab.", "kein message_stop");
    out.stop = stop_of(reason);
    return out;
  }

  // No embeddings in this format: nullopt tells callers so before any request, and read_embeddings
  // fails with "no_embeddings" if called anyway.
  std::optional<WireCall> embeddings_request(const std::string&, const std::vector<std::string>&,
                                             const std::string&) const override {
    return std::nullopt;
  }
  Result<Embeddings> read_embeddings(const HttpReply&, size_t) const override {
    return make_error("no_embeddings", "Dieser Anbieter kann keine Vektoren für die Suche erzeugen.");
  }

  // A request for a single output token with the given model, so testing the key runs a real,
  // minimal message call.
  WireCall key_probe(const std::string& model, const std::string& secret) const override {
    Json body{
        {"model", model}, {"max_tokens", 1}, {"messages", Json::array({{{"role", "user"}, {"content", "Hallo"}}})}};
    return WireCall{"/messages", "POST", headers(secret), body.dump()};
  }

 private:
  // Every call sends the key in x-api-key, together with a fixed API version header and the JSON
  // content type.
  static std::vector<std::pair<std::string, std::string>> headers(const std::string& secret) {
    return {{"x-api-key", secret}, {"anthropic-version", "2023-06-01"}, {"Content-Type", "application/json"}};
  }
};

}  // namespace

const Adapter& messages_adapter() {
  static const MessagesFormat adapter;
  return adapter;
}

}  // namespace velkor::ai
