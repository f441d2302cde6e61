// The AI service: every model call of the system goes through AiService::call, from
// the server function `ai` and in-process from other subsystems alike. It checks the
// request and the caller's rights, picks key and model, refuses data the key may not
// see before anything leaves, reserves the worst-case cost against the budget, calls
// the provider (one deadline for retries and the repair turn), checks structured
// answers and books the real cost. Thread-safe; each call blocks its thread for at
// most the deadline (setting ki_zeitlimit_s).
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "ai/key_store.h"
#include "common/clock.h"
#include "common/json_fields.h"
#include "platform/db/database.h"
#include "platform/rest/access.h"
#include "platform/settings/settings.h"

namespace velkor::ai {

// An answer as the function sends it: the status and the JSON body. Success (200):
// text, json, provider, model, tokens_in, tokens_out, cost_micro, vectors (embeddings),
// and when they apply tier_ersatz, tier_ersatz_grund, pruefung_warnung,
// preis_geschaetzt, abgeschnitten. Failure: {error (German), code}:
//   400 bad_request · 403 forbidden, data_not_allowed · 409 no_key, no_embeddings,
//   running · 402 budget_exceeded · 424 invalid_key · 429 rate_limited ·
//   502 provider_error, refused · 504 timeout.
struct AiAnswer {
  int status = 200;
  Json body;
};

struct AiServiceOptions {
  std::map<std::string, std::string> provider_addresses;  // ki_adresse_⟨provider⟩
  std::vector<std::string> allowed_addresses;             // ki_erlaubte_adressen
  std::chrono::seconds deadline{40};
  // How the service waits for a provider's Retry-After (tests pass one that returns at once).
  std::function<void(std::chrono::milliseconds)> wait;
};

AiServiceOptions options_from(const Settings& settings);

class AiService {
 public:
  AiService(db::Database& database, const Clock& clock, KeyVault vault, AiServiceOptions options);

  // One request as the function `ai` takes it (workspace_id, module, task, tier,
  // system, messages, schema, maxTokens, temperature, lauf_id, anfrage_id,
  // embed_texts). The access is the caller's; the service role may call for any area.
  AiAnswer call(const rest::Access& access, const Json& request) const;

  // Tests a key against its provider without storing anything: the model used, or an
  // answer with the error (401/403 of the provider → 424 invalid_key).
  struct Probe {
    bool ok = false;
    std::string tested_with;
    AiAnswer failure;
  };
  Probe probe(const std::string& provider, const std::string& secret, const std::string& base_url,
              const Json& models) const;

  const KeyVault& vault() const { return vault_; }
  const AiServiceOptions& options() const { return options_; }

 private:
  db::Database& db_;
  const Clock& clock_;
  KeyVault vault_;
  AiServiceOptions options_;
};

}  // namespace velkor::ai
