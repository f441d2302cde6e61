// The chat-completions format (openai, mistral, groq, google's compatible endpoint and
// OpenAI-compatible model servers): POST …/chat/completions with a bearer key.
#include "ai/answer_check.h"
#include "ai/sse.h"
#include "ai/wire.h"
#include "common/json_reader.h"

namespace velkor::ai {
namespace {

// Shared failure for any answer that does not parse into the expected shape; the detail names
// which check failed, while the user text stays the same.
Error unreadable(const std::string& detail) {
  return make_error("ai_unreadable", "Die Antwort des Anbieters war nicht lesbar.", detail);
}

// A message whose parts are all text is sent as one joined string. Any other part switches the
// whole message to an array of typed parts, with images as a data URL from media type and base64,
// e.g. "image/png" and "QUJD" give "data:image/png;base64,QUJD". A message with no parts counts as
// text-only and becomes "".
Json content_of(const Message& m) {
  bool only_text = true;
  for (const auto& p : m.parts) only_text = only_text && p.type == "text";
  if (only_text) {
    std::string text;
    for (const auto& p : m.parts) text += p.text;
    return text;
  }
  Json parts = Json::array();
  for (const auto& p : m.parts) {
    if (p.type == "text")
      parts.push_back({{"type", "text"}, {"text", p.text}});
    else
      parts.push_back(
          {{"type", "image_url"}, {"image_url", {{"url", "data:" + p.media_type + ";base64," + p.data_base64}}}});
  }
  return parts;
}

// Maps finish_reason onto the three stop values used here; any other value, null included, counts
// as "fertig".
std::string stop_of(const Json& finish) {
  if (finish == "length") return "laenge";
  if (finish == "content_filter") return "verweigert";
  return "fertig";
}

class ChatCompletions final : public Adapter {
 public:
  WireCall request(const ModelRequest& r, const std::string& secret) const override {
    Json body{{"model", r.model}, {"max_tokens", r.max_tokens}, {"stream", r.stream}};
    Json messages = Json::array();
    // The system prompt travels as the first message, with role "system", ahead of the
    // conversation.
    if (!r.system.empty()) messages.push_back({{"role", "system"}, {"content", r.system}});
    for (const auto& m : r.messages) messages.push_back({{"role", m.role}, {"content", content_of(m)}});
    body["messages"] = std::move(messages);
    if (r.temperature) body["temperature"] = *r.temperature;
    // Without include_usage a streamed answer carries no token counts, and read would report zero
    // for both.
    if (r.stream) body["stream_options"] = {{"include_usage", true}};
    if (r.schema) {
      // strict_subset chooses what of the schema goes out and whether strict is set; the tests
      // show a keyword like "minimum" removed from it.
      auto subset = strict_subset(*r.schema);
      body["response_format"] = {
          {"type", "json_schema"},
          {"json_schema", {{"name", "antwort"}, {"strict", subset.strict}, {"schema", subset.schema}}}};
    }
    return WireCall{"/chat/completions", "POST", auth(secret), body.dump()};
  }

  Result<ModelReply> read(const HttpReply& reply) const override {
    ModelReply out;
    // The content type picks the path: anything that is not an event stream is read as one JSON
    // document.
    if (reply.content_type.find("text/event-stream") == std::string::npos) {
      auto doc = read_json(reply.body);
      if (!doc || !doc->is_object()) return unreadable("kein JSON");
      // Only the first choice is read; a missing or empty choices array leaves a null value, which
      // fails the object check below.
      const Json& choice = (*doc).value("choices", Json::array()).empty() ? Json() : (*doc)["choices"][0];
      if (!choice.is_object()) return unreadable("keine Auswahl");
      const Json& msg = choice.value("message", Json::object());
      // A refusal field decides the stop before finish_reason is looked at.
      if (msg.contains("refusal") && msg["refusal"].is_string()) out.stop = "verweigert";
      if (msg.contains("content") && msg["content"].is_string()) out.text = msg["content"].get<std::string>();
      if (out.stop.empty()) out.stop = stop_of(choice.value("finish_reason", Json()));
      read_usage(doc->value("usage", Json::object()), out);
      return out;
    }
    bool done = false;
    bool refused = false;
    Json finish;
    // Content deltas are appended in stream order, and the last non-null finish_reason wins; usage
    // can come in a final chunk whose choices array is empty.
    for (const auto& ev : parse_sse(reply.body)) {
      // [DONE] is the only sign of a complete stream; any event after it is not read.
      if (ev.data == "[DONE]") {
        done = true;
        break;
      }
      auto chunk = read_json(ev.data);
      if (!chunk || !chunk->is_object()) return unreadable("Ereignis ohne JSON");
      if (chunk->contains("error")) return unreadable("Fehler im Strom");
      if (chunk->contains("usage") && (*chunk)["usage"].is_object()) read_usage((*chunk)["usage"], out);
      for (const auto& choice : chunk->value("choices", Json::array())) {
        const Json& delta = choice.value("delta", Json::object());
        if (delta.contains("content") && delta["content"].is_string()) out.text += delta["content"].get<std::string>();
        if (delta.contains("refusal") && delta["refusal"].is_string()) refused = true;
        if (choice.contains("finish_reason") && !choice["finish_reason"].is_null()) finish = choice["finish_reason"];
      }
    }
    if (!done) return make_error("ai_cut", "Die Antwort des Anbieters brach ab.", "kein [DONE]");
    // A refusal seen in any chunk overrides whatever finish_reason arrived.
    out.stop = refused ? "verweigert" : stop_of(finish);
    return out;
  }

  std::optional<WireCall> embeddings_request(const std::string& model, const std::vector<std::string>& texts,
                                             const std::string& secret) const override {
    Json body{{"model", model}, {"input", texts}};
    return WireCall{"/embeddings", "POST", auth(secret), body.dump()};
  }

  // Vectors go into their slot by the index field, so items out of order land correctly, and an
  // item without index goes to slot 0. Every one of the count slots must end non-empty: with count
  // 2 and only index 0 returned, the read fails with "Vektor fehlt".
  Result<Embeddings> read_embeddings(const HttpReply& reply, size_t count) const override {
    auto doc = read_json(reply.body);
    if (!doc || !doc->is_object() || !(*doc)["data"].is_array()) return unreadable("keine Vektoren");
    Embeddings out;
    out.vectors.resize(count);
    for (const auto& item : (*doc)["data"]) {
      size_t i = item.value("index", size_t{0});
      if (i >= count || !item["embedding"].is_array()) return unreadable("Vektor außerhalb");
      for (const auto& x : item["embedding"]) {
        if (!x.is_number()) return unreadable("Vektor ohne Zahl");
        out.vectors[i].push_back(x.get<double>());
      }
    }
    for (const auto& v : out.vectors)
      if (v.empty()) return unreadable("Vektor fehlt");
    out.tokens_in = doc->value("usage", Json::object()).value("prompt_tokens", int64_t{0});
    return out;
  }

  // The model argument is not used; listing the models is the request that tests the key.
  WireCall key_probe(const std::string&, const std::string& secret) const override {
    return WireCall{"/models", "GET", auth(secret), ""};
  }

 private:
  static std::vector<std::pair<std::string, std::string>> auth(const std::string& secret) {
    return {{"Authorization", "Bearer " + secret}, {"Content-Type", "application/json"}};
  }
  // Only integer counts are taken; a missing or non-integer field keeps the earlier value, so a
  // later usage object can update the two counts separately.
  static void read_usage(const Json& usage, ModelReply& out) {
    if (!usage.is_object()) return;
    if (usage.contains("prompt_tokens") && usage["prompt_tokens"].is_number_integer())
      out.tokens_in = usage["prompt_tokens"].get<int64_t>();
    if (usage.contains("completion_tokens") && usage["completion_tokens"].is_number_integer())
      out.tokens_out = usage["completion_tokens"].get<int64_t>();
  }
};

}  // namespace

// One adapter object, built on the first call and returned to every caller; it carries no state
// between calls.
const Adapter& chat_completions_adapter() {
  static const ChatCompletions adapter;
  return adapter;
}

}  // namespace velkor::ai
