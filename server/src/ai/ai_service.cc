/*
 * Carries out one `ai` call in three stages. A first write transaction checks the workspace,
 * replays or blocks a repeated request id, picks a stored key and model, reads its secret and
 * reserves the worst-case cost. The provider call then runs outside any transaction, with one
 * repair turn when an answer fails its schema check. A second write transaction books the real
 * token counts and cost against the reservation and stores the answer under the request id. probe
 * sends one test request for a key without touching the database.
 */
#include "ai/ai_service.h"

#include <thread>

#include "ai/ai_request.h"
#include "ai/answer_check.h"
#include "ai/budget.h"
#include "ai/prices.h"
#include "ai/provider_call.h"
#include "ai/providers.h"
#include "common/crypto.h"
#include "common/json_reader.h"
#include "common/timestamps.h"
#include "platform/db/values.h"

namespace velkor::ai {
namespace {

// Output limits used when the request names no maxTokens: 4096 with a schema, 1024 without.
constexpr int kDefaultMaxTokens = 1024;
constexpr int kDefaultSchemaMaxTokens = 4096;
// Added once to the input estimate when any message carries images, however many.
constexpr int64_t kImageTokens = 1600;  // a generous upper bound for one picture

// Filled inside the first transaction and used after it; ersatz_grund is non-empty only when a
// switched-off class made the other class answer.
struct Chosen {
  StoredKey key;
  std::string model;
  std::string tier;  // the class that answers: "fast", "smart" or "embed"
  std::string ersatz_grund;
};

// A non-empty model named by the key for this class wins; otherwise the provider's default for
// "smart", "embed" or, for any other tier, "fast".
std::string model_for(const StoredKey& key, const std::string& tier) {
  const Json& m = key.models;
  if (m.is_object() && m.contains(tier) && m[tier].is_string() && !m[tier].get<std::string>().empty())
    return m[tier].get<std::string>();
  const Provider& p = provider(key.provider);
  return std::string(tier == "smart" ? p.smart : tier == "embed" ? p.embed : p.fast);
}

// A key may switch a class off by naming no model for it (""): the other class answers.
bool class_switched_off(const StoredKey& key, const std::string& tier) {
  return key.models.is_object() && key.models.contains(tier) && key.models[tier] == "";
}

// True when the provider has a default embedding model, or when the key names one and the provider
// speaks the chat-completions format.
bool can_embed(const StoredKey& key) {
  return !provider(key.provider).embed.empty() ||
         (key.models.is_object() && key.models.contains("embed") && key.models["embed"].is_string() &&
          !key.models["embed"].get<std::string>().empty() &&
          provider(key.provider).format == WireFormat::ChatCompletions);
}

// Builds the "code: error" line stored for refusals and failed calls.
std::string error_line(const AiAnswer& a) { return a.body.value("code", "") + ": " + a.body.value("error", ""); }

}  // namespace

AiServiceOptions options_from(const Settings& settings) {
  AiServiceOptions o;
  o.provider_addresses = settings.ki_adressen;
  o.allowed_addresses = settings.ki_erlaubte_adressen;
  o.deadline = std::chrono::seconds(settings.ki_zeitlimit_s);
  return o;
}

// The vault is moved in and used only to read key secrets inside the first transaction.
AiService::AiService(db::Database& database, const Clock& clock, KeyVault vault, AiServiceOptions options)
    : db_(database), clock_(clock), vault_(std::move(vault)), options_(std::move(options)) {}

// Returns the answer with its HTTP status; errors before the reservation cost nothing, while every
// path after it is booked, including failed provider calls.
AiAnswer AiService::call(const rest::Access& access, const Json& body) const {
  auto started = std::chrono::steady_clock::now();
  auto deadline = started + options_.deadline;
  auto req = read_request(body);
  if (!req) return failure(400, "bad_request", req.error().message);
  const std::string user = access.caller().user_id;
  // A service caller may have no user id; it then skips the replay of earlier answers, which needs
  // a user.
  if (!access.is_service() && user.empty()) return failure(401, "forbidden", "Bitte zuerst anmelden.");
  if (!access.area_permits(req->workspace_id, "", rest::Action::View))
    return failure(403, "forbidden", "Du bist in diesem Bereich nicht Mitglied.");
  // Membership of the workspace is checked first; a data area with a role module also needs read
  // rights on that module.
  std::string_view role_mod = role_module(req->data_area);
  if (!role_mod.empty() && !access.area_permits(req->workspace_id, role_mod, rest::Action::View))
    return failure(403, "forbidden", "Auf diese Daten hast du in diesem Bereich kein Leserecht.");

  // Everything up to the reservation in one transaction: scope, repeated request, key,
  // data rule and budget.
  AreaScope scope;
  Chosen chosen;
  std::string usage_id = random_uuid();
  std::optional<AiAnswer> early;
  std::string secret;
  // With maxTokens absent and a schema given, 4096 is used for the cost estimate and the call.
  int max_tokens = req->max_tokens.value_or(req->schema ? kDefaultSchemaMaxTokens : kDefaultMaxTokens);
  auto now = clock_.now();
  // Returning ok_status with early set still commits, so a refusal recorded through refuse is
  // kept; returning an error rolls everything back and leads to the 500 below.
  auto prepared = db_.write([&](db::Session& s) -> Status {
    auto sc = area_scope(s, req->workspace_id);
    if (!sc) {
      early = failure(404, "not_found", sc.error().message);
      return ok_status();
    }
    scope = *sc;
    // Repeat handling: a row for this user and request id that is less than 10 minutes old either
    // blocks the call or replays its stored answer.
    if (!req->anfrage_id.empty() && !user.empty()) {
      auto seen = s.query("SELECT answer, status, created_at FROM ai_answers WHERE user_id = ?1 AND request_id = ?2",
                          {user, req->anfrage_id});
      if (!seen) return seen.error();
      bool fresh = false;
      if (!seen->rows.empty()) {
        auto at = parse_timestamp(db::text_of(seen->rows[0][2]));
        fresh = at && now - *at < std::chrono::minutes(10);
        // A null status marks the placeholder inserted below, so a second copy sent while the
        // first runs gets 409 instead of a second paid call.
        if (fresh && std::holds_alternative<std::nullptr_t>(seen->rows[0][1])) {
          early = failure(409, "running", "Diese Anfrage läuft bereits.");
          return ok_status();
        }
        if (fresh) {
          early = AiAnswer{static_cast<int>(db::int_of(seen->rows[0][1])), db::json_of(seen->rows[0][0])};
          return ok_status();
        }
        // An older row is removed so the same id can be used again and a new placeholder inserted.
        auto del = s.query("DELETE FROM ai_answers WHERE user_id = ?1 AND request_id = ?2", {user, req->anfrage_id});
        if (!del) return del.error();
      }
    }
    UsageStart start{usage_id, scope, user, req->module, req->task, "", "", req->lauf_id, 0};
    // Sets the early answer and hands its error line to record_refusal in the same session.
    auto refuse = [&](AiAnswer a) -> Status {
      early = std::move(a);
      return record_refusal(s, start, error_line(*early), now);
    };
    auto keys = usable_keys(s, scope.company);
    if (!keys) return keys.error();
    const StoredKey* key = nullptr;
    bool embed = req->task == "embed";
    // The first key in the order given by usable_keys wins; for embedding, the first that can
    // embed.
    for (const auto& k : *keys)
      if (!embed || can_embed(k)) {
        key = &k;
        break;
      }
    if (!key) {
      // For chat tasks any key qualifies, so no key means none is stored; for embedding, keys may
      // exist but none can embed.
      if (keys->empty() || !embed)
        return refuse(failure(409, "no_key", "Für dieses Unternehmen ist noch kein KI-Schlüssel hinterlegt."));
      return refuse(failure(409, "no_embeddings",
                            "Keiner der hinterlegten Schlüssel kann Vektoren für die Suche erzeugen. Ein zweiter "
                            "Schlüssel (z. B. OpenAI oder Mistral) macht die semantische Suche möglich."));
    }
    chosen.key = *key;
    start.provider = key->provider;
    // The key must list the request's data area, otherwise the request is refused before anything
    // is sent.
    if (std::find(key->allowed_data.begin(), key->allowed_data.end(), req->data_area) == key->allowed_data.end())
      return refuse(failure(403, "data_not_allowed",
                            "Der Schlüssel „" + key->label +
                                "“ darf diese Daten nicht sehen; die Anfrage hat den "
                                "Server nicht verlassen."));
    if (req->has_images && key->text_only)
      return refuse(failure(400, "bad_request",
                            "Der Schlüssel „" + key->label +
                                "“ ist nur für Text eingerichtet; Bilder werden damit "
                                "nicht gesendet."));
    chosen.tier = embed ? "embed" : req->tier;
    // Example: tier "smart" on a key whose models hold "smart": "" makes "fast" answer and records
    // the reason, returned later as tier_ersatz.
    if (!embed && class_switched_off(*key, chosen.tier)) {
      std::string other = chosen.tier == "smart" ? "fast" : "smart";
      chosen.ersatz_grund =
          "Beim Schlüssel ist für „" + chosen.tier + "“ kein Modell eingetragen; es antwortete „" + other + "“.";
      chosen.tier = other;
    }
    chosen.model = model_for(*key, chosen.tier);
    start.model = chosen.model;
    auto sec = read_secret(s, vault_, key->id);
    if (!sec) return refuse(failure(424, "invalid_key", sec.error().message));
    secret = *sec;
    // Counts one token per byte of text, plus 1600 for images and 64 more. Example: 4000 bytes
    // with a schema and default limits give 4064 × 2 tokens in and 4096 × 2 tokens out.
    int64_t tokens_in = static_cast<int64_t>(req->text_bytes) + (req->has_images ? kImageTokens : 0) + 64;
    // With a schema the repair turn may send the whole conversation once more.
    int64_t turns = req->schema ? 2 : 1;
    start.worst_case_micro =
        cost_of(chosen.model, chosen.tier, tokens_in * turns, embed ? 0 : int64_t{max_tokens} * turns).micro;
    // Only the error code "budget_exceeded" becomes a recorded refusal with status 402; other
    // errors roll back the transaction.
    auto reserved = reserve(s, start, now);
    if (!reserved) {
      if (reserved.error().code == "budget_exceeded")
        return refuse(failure(402, "budget_exceeded", reserved.error().message));
      return reserved.error();
    }
    // The placeholder has no status yet, which is what makes parallel repeats see "running".
    if (!req->anfrage_id.empty() && !user.empty()) {
      auto hold = s.query("INSERT INTO ai_answers (request_id, user_id, created_at) VALUES (?1, ?2, ?3)",
                          {req->anfrage_id, user, iso_timestamp(now)});
      if (!hold) return hold.error();
    }
    auto used = s.query("UPDATE ai_keys SET last_used_at = ?2 WHERE id = ?1", {key->id, iso_timestamp(now)});
    if (!used) return used.error();
    return ok_status();
  });
  if (!prepared) return failure(500, "server_error", "Die KI-Anfrage ließ sich nicht vorbereiten.");
  if (early) return *early;

  // Messages-format providers use the messages adapter; every other format uses chat completions.
  const Provider& prov = provider(chosen.key.provider);
  const Adapter& adapter = prov.format == WireFormat::Messages ? messages_adapter() : chat_completions_adapter();
  std::string task_header = req->module + "/" + req->task;
  UsageEnd end;
  end.model = chosen.model;
  AiAnswer answer;
  auto endpoint = endpoint_for(chosen.key.provider, chosen.key.base_url, options_);
  // An unusable endpoint fails after the reservation, so this failure is still booked below with
  // zero tokens.
  if (!endpoint) {
    answer = failure(400, "bad_request", endpoint.error().message);
  } else if (req->task == "embed") {
    auto wire = adapter.embeddings_request(chosen.model, req->embed_texts, secret);
    Embeddings vectors;
    auto sent = send(*endpoint, *wire, task_header, secret, deadline, options_, [&](const HttpReply& r) -> Status {
      auto v = adapter.read_embeddings(r, req->embed_texts.size());
      if (!v) return v.error();
      vectors = std::move(*v);
      return ok_status();
    });
    if (!sent.reply) {
      answer = sent.failure;
    } else {
      end.tokens_in = vectors.tokens_in;
      // Embedding answers keep the shape of chat answers, with an empty text and a null json.
      answer.body = Json{{"vectors", vectors.vectors}, {"text", ""}, {"json", nullptr}};
      end.success = true;
    }
  } else {
    ModelRequest mr{chosen.model, req->system, req->messages, req->temperature, max_tokens, req->schema, true};
    // Shared by the first turn and the repair turn; each call fills out only when the reply
    // parses.
    auto ask = [&](const ModelRequest& request, ModelReply& out) {
      auto wire = adapter.request(request, secret);
      return send(*endpoint, wire, task_header, secret, deadline, options_, [&](const HttpReply& r) -> Status {
        auto reply = adapter.read(r);
        if (!reply) return reply.error();
        out = std::move(*reply);
        return ok_status();
      });
    };
    ModelReply reply;
    auto sent = ask(mr, reply);
    if (!sent.reply) {
      answer = sent.failure;
    } else {
      end.tokens_in = reply.tokens_in;
      end.tokens_out = reply.tokens_out;
      Json out{{"text", reply.text}, {"json", nullptr}};
      // A refusal by the model counts as failure, yet the tokens it reported are still priced and
      // booked.
      if (reply.stop == "verweigert") {
        answer = failure(502, "refused", "Die KI hat diese Anfrage abgelehnt.");
      } else {
        if (reply.stop == "laenge") out["abgeschnitten"] = true;
        if (req->schema) {
          auto checked = check_answer(reply.text, *req->schema);
          // A truncated answer gets no repair turn; its check error ends up as pruefung_warnung.
          if (!checked && reply.stop != "laenge") {
            // One repair turn: the model sees its answer and what is wrong with it.
            ModelRequest repair = mr;
            repair.messages.push_back(Message{"assistant", {Part{"text", reply.text, "", ""}}});
            repair.messages.push_back(Message{
                "user",
                {Part{"text",
                      checked.error().message +
                          "\nAntworte noch einmal, nur mit dem korrigierten JSON nach dem Schema, ohne weiteren Text.",
                      "", ""}}});
            ModelReply second;
            auto again = ask(repair, second);
            // If the repair call itself fails, the first text and its check error stay and its
            // tokens are not counted.
            if (again.reply) {
              end.tokens_in += second.tokens_in;
              end.tokens_out += second.tokens_out;
              auto rechecked = check_answer(second.text, *req->schema);
              if (rechecked) {
                out["text"] = second.text;
                checked = std::move(rechecked);
              } else {
                checked = rechecked.error();
              }
            }
          }
          // A failed check still returns 200 with the text and a warning instead of json.
          if (checked)
            out["json"] = *checked;
          else
            out["pruefung_warnung"] = checked.error().message;
        }
        answer.body = std::move(out);
        end.success = true;
      }
    }
  }
  // The real cost from counted tokens replaces the worst-case reservation; cost.estimated marks a
  // price that is only approximate.
  auto cost = cost_of(chosen.model, chosen.tier, end.tokens_in, end.tokens_out);
  end.cost_micro = cost.micro;
  end.estimated = cost.estimated;
  end.duration_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
  if (end.success) {
    answer.status = 200;
    answer.body["provider"] = chosen.key.provider;
    answer.body["model"] = chosen.model;
    answer.body["tokens_in"] = end.tokens_in;
    answer.body["tokens_out"] = end.tokens_out;
    answer.body["cost_micro"] = end.cost_micro;
    if (cost.estimated) answer.body["preis_geschaetzt"] = true;
    if (!chosen.ersatz_grund.empty()) {
      answer.body["tier_ersatz"] = chosen.model;
      answer.body["tier_ersatz_grund"] = chosen.ersatz_grund;
    }
  } else {
    // The secret is removed from both the stored error line and the error sent back.
    end.error = redact(error_line(answer), secret);
    answer.body["error"] = redact(answer.body.value("error", ""), secret);
  }
  // Books usage and stores the answer, so a repeat of the request id within 10 minutes gets the
  // same reply.
  auto booked = db_.write([&](db::Session& s) -> Status {
    if (auto b = book(s, usage_id, end); !b) return b;
    if (!req->anfrage_id.empty() && !user.empty()) {
      auto r = s.query("UPDATE ai_answers SET answer = ?3, status = ?4 WHERE user_id = ?1 AND request_id = ?2",
                       {user, req->anfrage_id, answer.body.dump(), int64_t{answer.status}});
      if (!r) return r.error();
    }
    return ok_status();
  });
  // The call happened and may have cost money: the answer goes out even if booking
  // failed; the reservation stays until the clean-up job drops it.
  (void)booked;
  return answer;
}

// Tests a key before it is stored: one request with the key's "fast" model, or the provider
// default. ok and tested_with are set only when the provider accepts it.
AiService::Probe AiService::probe(const std::string& provider_key, const std::string& secret,
                                  const std::string& base_url, const Json& models) const {
  Probe out;
  StoredKey key;
  key.provider = provider_key;
  key.models = models;
  std::string model = model_for(key, "fast");
  const Adapter& adapter =
      provider(provider_key).format == WireFormat::Messages ? messages_adapter() : chat_completions_adapter();
  auto endpoint = endpoint_for(provider_key, base_url, options_);
  if (!endpoint) {
    out.failure = failure(400, "bad_request", endpoint.error().message);
    return out;
  }
  // The test waits at most 20 seconds, or less if the configured deadline is shorter.
  auto deadline = std::chrono::steady_clock::now() + std::min(options_.deadline, std::chrono::seconds(20));
  auto sent = send(*endpoint, adapter.key_probe(model, secret), "settings/key_test", secret, deadline, options_,
                   [](const HttpReply&) { return ok_status(); });
  if (!sent.reply) {
    out.failure = sent.failure;
    out.failure.body["error"] = redact(out.failure.body.value("error", ""), secret);
    return out;
  }
  out.ok = true;
  out.tested_with = model;
  return out;
}

}  // namespace velkor::ai
