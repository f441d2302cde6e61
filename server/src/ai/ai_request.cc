/*
 * Turns the JSON body of the `ai` call into an AiRequest, checking fields in a fixed order and
 * stopping at the first problem with a "bad_request" error whose German message names the field.
 * read_request reads the scalar fields through text_field and maps the module to its data area.
 * For the task "embed" it then collects embed_texts; for any other task it reads the messages
 * through read_message, which adds each text's size to the request's text_bytes and marks images.
 */
#include "ai/ai_request.h"

#include <cmath>

#include "ai/answer_check.h"
#include "ai/providers.h"

namespace velkor::ai {
namespace {

// size() counts bytes, so multi-byte characters use up this limit faster than plain ASCII.
constexpr size_t kMaxText = 400'000;  // characters of one message or system text
// Compared with the length of the Base64 string in "data", not with the decoded picture.
constexpr size_t kMaxImage = 8u << 20;
// Lists must hold at least one entry and at most 200 messages or 256 embed texts.
constexpr size_t kMaxMessages = 200;
constexpr size_t kMaxEmbedTexts = 256;

Error bad(const std::string& message) { return make_error("bad_request", message); }

// Missing and null count alike: an error if required, otherwise an empty string. An empty string
// passes only when not required. The default cap of 200 bytes applies unless a caller passes its
// own, e.g. 60 for "task".
Result<std::string> text_field(const Json& body, const char* name, bool required, size_t max = 200) {
  if (!body.contains(name) || body[name].is_null()) {
    if (required) return bad(std::string("„") + name + "“ fehlt.");
    return std::string();
  }
  if (!body[name].is_string()) return bad(std::string("„") + name + "“ muss ein Text sein.");
  std::string v = body[name].get<std::string>();
  if (required && v.empty()) return bad(std::string("„") + name + "“ fehlt.");
  if (v.size() > max) return bad(std::string("„") + name + "“ ist zu lang.");
  return v;
}

// Accepts content as one string or as a non-empty list of text and image parts. Text sizes are
// added to r.text_bytes, so the caller gets the total over all messages.
Result<Message> read_message(const Json& m, AiRequest& r) {
  if (!m.is_object()) return bad("Jede Nachricht braucht „role“ und „content“.");
  Message out;
  out.role = m.value("role", "");
  if (out.role != "user" && out.role != "assistant")
    return bad("„role“ einer Nachricht muss „user“ oder „assistant“ sein.");
  // A missing content becomes a null Json, which fails both the string check and the array check
  // below.
  const Json& c = m.contains("content") ? m["content"] : Json();
  if (c.is_string()) {
    if (c.get<std::string>().size() > kMaxText) return bad("Eine Nachricht ist zu lang.");
    r.text_bytes += c.get<std::string>().size();
    out.parts.push_back(Part{"text", c.get<std::string>(), "", ""});
    return out;
  }
  if (!c.is_array() || c.empty()) return bad("„content“ muss ein Text oder eine Liste von Teilen sein.");
  for (const auto& p : c) {
    // A part that is not an object gets an empty type and so ends in the final error branch.
    std::string type = p.is_object() ? p.value("type", "") : "";
    if (type == "text" && p.contains("text") && p["text"].is_string()) {
      if (p["text"].get<std::string>().size() > kMaxText) return bad("Eine Nachricht ist zu lang.");
      r.text_bytes += p["text"].get<std::string>().size();
      out.parts.push_back(Part{"text", p["text"].get<std::string>(), "", ""});
    } else if (type == "image") {
      std::string media = p.value("media_type", "");
      if (media != "image/png" && media != "image/jpeg" && media != "image/webp" && media != "image/gif")
        return bad("Bilder gehen als PNG, JPEG, WebP oder GIF („media_type“).");
      if (!p.contains("data") || !p["data"].is_string() || p["data"].get<std::string>().empty())
        return bad("Einem Bild fehlen die Daten („data“, Base64).");
      if (p["data"].get<std::string>().size() > kMaxImage) return bad("Ein Bild ist zu groß (höchstens 6 MB).");
      // Image data is not added to text_bytes; the service adds a fixed token allowance when
      // has_images is set.
      r.has_images = true;
      out.parts.push_back(Part{"image", "", media, p["data"].get<std::string>()});
    } else {
      return bad("Teile einer Nachricht sind „text“ oder „image“.");
    }
  }
  return out;
}

}  // namespace

// Order matters for the error returned: workspace_id, module, data area, task, tier, system, the
// two ids, then either embed_texts or messages, schema, maxTokens and temperature.
Result<AiRequest> read_request(const Json& body) {
  if (!body.is_object()) return bad("Die Anfrage muss ein JSON-Objekt sein.");
  AiRequest r;
  auto area = text_field(body, "workspace_id", true);
  if (!area) return area.error();
  r.workspace_id = *area;
  auto module = text_field(body, "module", true);
  if (!module) return module.error();
  r.module = *module;
  auto data = data_area(r.module);
  if (!data) return data.error();
  r.data_area = *data;
  auto task = text_field(body, "task", true, 60);
  if (!task) return task.error();
  r.task = *task;
  auto tier = text_field(body, "tier", false);
  if (!tier) return tier.error();
  // An absent, null or empty tier keeps the default "fast"; anything else must be "fast" or
  // "smart".
  if (!tier->empty()) r.tier = *tier;
  if (r.tier != "fast" && r.tier != "smart") return bad("„tier“ ist „fast“ oder „smart“.");
  auto system = text_field(body, "system", false, kMaxText);
  if (!system) return system.error();
  r.system = *system;
  // The system text counts toward the worst-case cost like message text.
  r.text_bytes += r.system.size();
  // Both ids are optional and up to 100 bytes; an empty anfrage_id turns off the replay of earlier
  // answers in the service.
  for (const char* name : {"lauf_id", "anfrage_id"}) {
    auto v = text_field(body, name, false, 100);
    if (!v) return v.error();
    (std::string(name) == "lauf_id" ? r.lauf_id : r.anfrage_id) = *v;
  }
  // For embedding only embed_texts are read; messages, schema, maxTokens and temperature are
  // ignored even if sent.
  if (r.task == "embed") {
    const Json& texts = body.contains("embed_texts") ? body["embed_texts"] : Json();
    if (!texts.is_array() || texts.empty()) return bad("„embed_texts“ muss eine Liste von Texten sein.");
    if (texts.size() > kMaxEmbedTexts) return bad("Höchstens 256 Texte je Aufruf („embed_texts“).");
    for (const auto& t : texts) {
      if (!t.is_string()) return bad("„embed_texts“ muss eine Liste von Texten sein.");
      if (t.get<std::string>().size() > kMaxText) return bad("Ein Text in „embed_texts“ ist zu lang.");
      r.text_bytes += t.get<std::string>().size();
      r.embed_texts.push_back(t.get<std::string>());
    }
    return r;
  }
  const Json& messages = body.contains("messages") ? body["messages"] : Json();
  if (!messages.is_array() || messages.empty()) return bad("„messages“ muss eine nicht leere Liste sein.");
  if (messages.size() > kMaxMessages) return bad("Zu viele Nachrichten in einer Anfrage.");
  for (const auto& m : messages) {
    auto msg = read_message(m, r);
    if (!msg) return msg.error();
    r.messages.push_back(std::move(*msg));
  }
  if (body.contains("schema") && !body["schema"].is_null()) {
    // The schema is only checked for readability here; answers are matched against it later.
    if (auto st = check_schema(body["schema"]); !st) return st.error();
    r.schema = body["schema"];
  }
  if (body.contains("maxTokens") && !body["maxTokens"].is_null()) {
    // A value such as 5.0 fails is_number_integer and is refused; 1 and 64000 are both allowed.
    if (!body["maxTokens"].is_number_integer() || body["maxTokens"].get<int64_t>() < 1 ||
        body["maxTokens"].get<int64_t>() > 64000)
      return bad("„maxTokens“ muss eine ganze Zahl zwischen 1 und 64000 sein.");
    r.max_tokens = static_cast<int>(body["maxTokens"].get<int64_t>());
  }
  if (body.contains("temperature") && !body["temperature"].is_null()) {
    // Integers pass is_number as well; NaN and infinities are refused before the range check.
    if (!body["temperature"].is_number() || !std::isfinite(body["temperature"].get<double>()) ||
        body["temperature"].get<double>() < 0 || body["temperature"].get<double>() > 2)
      return bad("„temperature“ muss eine Zahl zwischen 0 und 2 sein.");
    r.temperature = body["temperature"].get<double>();
  }
  return r;
}

}  // namespace velkor::ai
