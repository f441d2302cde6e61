#include "ai/ai_functions.h"

#include <memory>

#include "ai/address_guard.h"
#include "ai/ai_service.h"
#include "ai/area_profile.h"
#include "ai/budget.h"
#include "ai/provider_call.h"
#include "ai/providers.h"
#include "ai/usage_report.h"
#include "common/crypto.h"
#include "common/timestamps.h"
#include "platform/db/values.h"
#include "platform/kit/args.h"
#include "platform/kit/caller.h"
#include "platform/kit/tables.h"

namespace velkor::ai {
namespace {

using rest::Action;

rpc::FunctionAnswer as_function(const AiAnswer& a) { return rpc::FunctionAnswer{a.status, a.body}; }

// The company's settings right: keys and budget apply to all its areas. An area
// without a company needs the area's settings right.
bool may_manage(const rest::Access& access, const AreaScope& scope) {
  if (scope.company.empty()) return access.area_permits(scope.area, "settings", Action::Edit);
  return access.company_permits(scope.company, "settings", Action::Edit);
}

Result<std::vector<std::string>> read_allowed_data(const Json& body) {
  if (!body.contains("allowed_data") || body["allowed_data"].is_null()) return data_areas();
  if (!body["allowed_data"].is_array()) return make_error("bad_request", "„allowed_data“ muss eine Liste sein.");
  std::vector<std::string> out;
  for (const auto& a : body["allowed_data"]) {
    if (!a.is_string() ||
        std::find(data_areas().begin(), data_areas().end(), a.get<std::string>()) == data_areas().end())
      return make_error("bad_request", "Unbekannter Datenbereich in „allowed_data“.");
    out.push_back(a.get<std::string>());
  }
  return out;
}

Result<Json> read_models(const Json& body) {
  Json out = Json::object();
  if (!body.contains("models") || body["models"].is_null()) return out;
  if (!body["models"].is_object()) return make_error("bad_request", "„models“ muss ein Objekt sein.");
  for (const auto& [k, v] : body["models"].items()) {
    if (k != "fast" && k != "smart" && k != "embed")
      return make_error("bad_request", "„models“ kennt nur „fast“, „smart“ und „embed“.");
    if (v.is_null()) continue;
    if (!v.is_string() || v.get<std::string>().size() > 100)
      return make_error("bad_request", "Modellnamen sind Texte bis 100 Zeichen.");
    out[k] = v;
  }
  return out;
}

// ai-keys: tests the key against its provider, then stores it encrypted. Nothing is
// stored when anything fails.
rpc::FunctionAnswer add_key(const AiService& service, rpc::FunctionContext& ctx, const Json& body) {
  if (!kit::signed_in(ctx.access)) return as_function(failure(401, "forbidden", "Bitte zuerst anmelden."));
  if (!body.is_object()) return as_function(failure(400, "bad_request", "Die Anfrage muss ein JSON-Objekt sein."));
  std::string area = body.value("workspace_id", Json()).is_string() ? body["workspace_id"].get<std::string>() : "";
  std::string provider_key = body.value("provider", Json()).is_string() ? body["provider"].get<std::string>() : "";
  std::string secret = body.value("secret", Json()).is_string() ? body["secret"].get<std::string>() : "";
  std::string label = body.value("label", Json()).is_string() ? body["label"].get<std::string>() : "";
  std::string base_url = body.value("base_url", Json()).is_string() ? body["base_url"].get<std::string>() : "";
  if (area.empty()) return as_function(failure(400, "bad_request", "„workspace_id“ fehlt."));
  if (!is_provider(provider_key)) return as_function(failure(400, "bad_request", "Unbekannter Anbieter."));
  while (!secret.empty() && (secret.back() == ' ' || secret.back() == '\n' || secret.back() == '\r')) secret.pop_back();
  while (!secret.empty() && secret.front() == ' ') secret.erase(0, 1);
  if (secret.empty() && provider_key != "ollama")
    return as_function(failure(400, "bad_request", "Der Schlüssel fehlt."));
  if (secret.size() > 1000 || secret.find_first_of(" \t\r\n") != std::string::npos)
    return as_function(failure(400, "bad_request", "Der Schlüssel enthält Leerzeichen oder ist zu lang."));
  if (label.empty()) label = std::string(provider(provider_key).label);
  if (label.size() > 120)
    return as_function(failure(400, "bad_request", "Die Bezeichnung ist zu lang (höchstens 120 Zeichen)."));
  if (provider_key != "ollama" && !base_url.empty())
    return as_function(failure(400, "bad_request", "Eine eigene Adresse gibt es nur für Ollama."));
  if (provider_key == "ollama") {
    if (base_url.empty()) return as_function(failure(400, "bad_request", "Die Adresse deines Servers fehlt."));
    if (auto form = check_url_form(base_url); !form)
      return as_function(failure(400, "bad_request", form.error().message));
  }
  auto models = read_models(body);
  if (!models) return as_function(failure(400, "bad_request", models.error().message));
  auto allowed = read_allowed_data(body);
  if (!allowed) return as_function(failure(400, "bad_request", allowed.error().message));
  bool text_only = body.value("text_only", false) == true;

  AreaScope scope;
  auto read = ctx.database.read([&](db::Session& s) -> Status {
    auto sc = area_scope(s, area);
    if (!sc) return sc.error();
    scope = *sc;
    return ok_status();
  });
  if (!read) return as_function(failure(404, "not_found", read.error().message));
  if (!may_manage(ctx.access, scope))
    return as_function(failure(403, "forbidden",
                               "KI-Schlüssel darf nur verwalten, wer die Einstellungen des "
                               "Unternehmens ändern darf."));
  if (scope.company.empty())
    return as_function(failure(400, "bad_request",
                               "Dieser Bereich gehört zu keinem Unternehmen; Schlüssel gelten je "
                               "Unternehmen."));
  if (secret.empty()) secret = "ollama";  // own servers often take any key
  auto probe = service.probe(provider_key, secret, base_url, *models);
  if (!probe.ok) return as_function(probe.failure);

  StoredKey key;
  key.id = random_uuid();
  key.provider = provider_key;
  key.label = label;
  key.workspace_id = area;
  key.unternehmen_id = scope.company;
  key.models = *models;
  key.allowed_data = *allowed;
  key.base_url = base_url;
  key.text_only = text_only;
  auto sealed = service.vault().seal(key.id, secret);
  if (!sealed) return as_function(failure(500, "server_error", "Der Schlüssel ließ sich nicht verschlüsseln."));
  std::string hint = secret.size() >= 4 ? secret.substr(secret.size() - 4) : "";
  auto stored = ctx.database.write(
      [&](db::Session& s) { return insert_key(s, key, hint, *sealed, iso_timestamp(ctx.clock.now())); });
  if (!stored) return as_function(failure(500, "server_error", "Der Schlüssel ließ sich nicht speichern."));
  return rpc::FunctionAnswer{200, Json{{"id", key.id}, {"tested_with", probe.tested_with}, {"hint", hint}}};
}

Result<AreaScope> scope_param(rpc::CallContext& ctx, const Json& args) {
  if (auto st = kit::require_signed_in(ctx.access); !st) return st.error();
  auto area = kit::area_param(args);
  if (!area) return area.error();
  auto scope = area_scope(ctx.session, *area);
  if (!scope) return make_error("22023", scope.error().message);
  if (!ctx.access.area_permits(*area, "", Action::View))
    return make_error("42501", "Du bist in diesem Bereich nicht Mitglied.");
  return *scope;
}

Result<Json> ki_budget_setzen(rpc::CallContext& ctx, const Json& args) {
  auto scope = scope_param(ctx, args);
  if (!scope) return scope.error();
  if (!may_manage(ctx.access, *scope))
    return make_error("42501", "Das KI-Budget darf nur ändern, wer die Einstellungen des Unternehmens ändern darf.");
  std::optional<int64_t> limit;
  const Json& l = args.contains("p_monthly_limit_micro") ? args["p_monthly_limit_micro"] : Json();
  if (!l.is_null()) {
    if (!l.is_number_integer() || l.get<int64_t>() < 0 || l.get<int64_t>() > 1'000'000'000'000)
      return make_error("22023", "Das Monatslimit muss ein Betrag in Euro sein (oder leer für kein Limit).");
    limit = l.get<int64_t>();
  }
  int64_t warn = 80;
  if (args.contains("p_warn_at_percent") && !args["p_warn_at_percent"].is_null()) {
    const Json& w = args["p_warn_at_percent"];
    if (!w.is_number_integer() || w.get<int64_t>() < 1 || w.get<int64_t>() > 100)
      return make_error("22023", "„Warnung ab“ ist eine ganze Zahl von 1 bis 100.");
    warn = w.get<int64_t>();
  }
  bool hard = true;
  if (args.contains("p_hard_stop") && !args["p_hard_stop"].is_null()) {
    if (!args["p_hard_stop"].is_boolean()) return make_error("22023", "„Harte Sperre“ ist ja oder nein.");
    hard = args["p_hard_stop"].get<bool>();
  }
  auto r = ctx.session.query(
      "INSERT INTO ai_budgets (budget_key, unternehmen_id, workspace_id, monthly_limit_micro, warn_at_percent, "
      "hard_stop, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT (budget_key) DO UPDATE SET "
      "monthly_limit_micro = excluded.monthly_limit_micro, warn_at_percent = excluded.warn_at_percent, "
      "hard_stop = excluded.hard_stop, updated_at = excluded.updated_at",
      {scope->budget_key, scope->company.empty() ? db::Value(nullptr) : db::Value(scope->company),
       scope->company.empty() ? db::Value(scope->area) : db::Value(nullptr),
       limit ? db::Value(*limit) : db::Value(nullptr), warn, int64_t{hard ? 1 : 0}, iso_timestamp(ctx.clock.now())});
  if (!r) return r.error();
  return Json{{"monthly_limit_micro", limit ? Json(*limit) : Json()}, {"warn_at_percent", warn}, {"hard_stop", hard}};
}

Result<Json> ki_budget(rpc::CallContext& ctx, const Json& args) {
  auto scope = scope_param(ctx, args);
  if (!scope) return scope.error();
  auto budget = read_budget(ctx.session, scope->budget_key, false);
  if (!budget) return budget.error();
  auto spent = month_spend(ctx.session, scope->budget_key, berlin_month(ctx.clock.now()));
  if (!spent) return spent.error();
  return Json{{"monthly_limit_micro", budget->monthly_limit_micro ? Json(*budget->monthly_limit_micro) : Json()},
              {"warn_at_percent", budget->warn_at_percent},
              {"hard_stop", budget->hard_stop},
              {"spend_micro", *spent},
              {"fuer_unternehmen", !scope->company.empty()},
              {"darf_aendern", may_manage(ctx.access, *scope)}};
}

Result<Json> ai_spend_this_month(rpc::CallContext& ctx, const Json& args) {
  auto scope = scope_param(ctx, args);
  if (!scope) return scope.error();
  auto spent = month_spend(ctx.session, scope->budget_key, berlin_month(ctx.clock.now()));
  if (!spent) return spent.error();
  return Json(*spent);
}

Result<Json> ki_verbrauch(rpc::CallContext& ctx, const Json& args) {
  auto scope = scope_param(ctx, args);
  if (!scope) return scope.error();
  if (!ctx.access.area_permits(scope->area, "settings", Action::View))
    return make_error("42501", "Den KI-Verbrauch sieht, wer die Einstellungen sehen darf.");
  std::string period = kit::text_arg(args, "p_zeitraum");
  if (period.empty()) period = "month";
  return usage_report(ctx.session, scope->budget_key, period, ctx.clock.now());
}

}  // namespace

std::vector<rest::TableRule> table_rules() {
  // Keys are written by ai-keys; the page may rename, switch, choose the standard key,
  // change models and data areas, and delete. The secret lives in ai_key_secrets,
  // which no rule names (internal).
  rest::TableRule keys = kit::company_table("ai_keys", "settings");
  keys.insertable = false;
  keys.server_set = {"id", "created_at", "hint", "last_used_at", "provider", "base_url"};
  keys.immutable = {"unternehmen_id", "workspace_id", "provider", "base_url"};
  keys.hidden = {"base_url"};
  rest::TableRule view = kit::company_table("ai_keys_public", "settings");
  view.insertable = view.updatable = view.deletable = false;
  view.null_scope_shared = true;  // the installation's keys, shown "systemweit"
  return {keys, view};
}

void register_ai(rpc::Registry& registry, const Settings& settings) {
  auto vault = KeyVault::open(settings.data_dir);
  auto options = options_from(settings);
  if (!vault) {
    std::string message = vault.error().message;
    for (const char* name : {"ai", "ai-keys"})
      registry.add_function(name, [message](rpc::FunctionContext&, const Json&) {
        return rpc::FunctionAnswer{500, Json{{"error", "Der Schlüsselspeicher der KI ist nicht lesbar: " + message},
                                             {"code", "server_error"}}};
      });
  } else {
    auto shared_vault = std::make_shared<KeyVault>(*vault);
    registry.add_function("ai", [shared_vault, options](rpc::FunctionContext& ctx, const Json& body) {
      AiService service(ctx.database, ctx.clock, *shared_vault, options);
      return as_function(service.call(ctx.access, body));
    });
    registry.add_function("ai-keys", [shared_vault, options](rpc::FunctionContext& ctx, const Json& body) {
      AiService service(ctx.database, ctx.clock, *shared_vault, options);
      return add_key(service, ctx, body);
    });
  }
  registry.add_procedure(
      rpc::Procedure{.name = "ki_budget_setzen",
                     .params = {"p_workspace_id", "p_monthly_limit_micro", "p_warn_at_percent", "p_hard_stop"},
                     .optional_params = {"p_warn_at_percent", "p_hard_stop"},
                     .writes = true,
                     .fn = ki_budget_setzen});
  registry.add_procedure(rpc::Procedure{
      .name = "ki_budget", .params = {"p_workspace_id"}, .optional_params = {}, .writes = false, .fn = ki_budget});
  registry.add_procedure(rpc::Procedure{.name = "ai_spend_this_month",
                                        .params = {"p_workspace_id"},
                                        .optional_params = {},
                                        .writes = false,
                                        .fn = ai_spend_this_month});
  registry.add_procedure(rpc::Procedure{.name = "ki_verbrauch",
                                        .params = {"p_workspace_id", "p_zeitraum"},
                                        .optional_params = {"p_zeitraum"},
                                        .writes = false,
                                        .fn = ki_verbrauch});
  register_area_profile(registry);
}

void register_jobs(jobs::Scheduler& scheduler) {
  // A reservation outlives its call only when the server stopped mid-call: after five
  // minutes (far past any deadline) it no longer holds budget. Answers kept for
  // repeated request ids expire after ten minutes.
  scheduler.add(jobs::Job{
      "ki.aufraeumen", jobs::Schedule::every(std::chrono::minutes(5)), [](const jobs::JobContext& ctx) -> Status {
        if (!ctx.database) return ok_status();
        auto now = ctx.clock.now();
        return ctx.database->write([&](db::Session& s) -> Status {
          auto r = s.query(
              "UPDATE ai_usage SET pending = 0, cost_micro = 0, error = ?2 "
              "WHERE pending = 1 AND created_at < ?1",
              {iso_timestamp(now - std::chrono::minutes(5)),
               "abgebrochen: Der Aufruf endete ohne Abrechnung (Server angehalten)."});
          if (!r) return r.error();
          auto d =
              s.query("DELETE FROM ai_answers WHERE created_at < ?1", {iso_timestamp(now - std::chrono::minutes(10))});
          if (!d) return d.error();
          return ok_status();
        });
      }});
}

}  // namespace velkor::ai
