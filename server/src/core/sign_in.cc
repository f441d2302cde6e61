#include "core/sign_in.h"

#include "common/crypto.h"
#include "common/http_client.h"
#include "common/json_reader.h"
#include "common/timestamps.h"
#include "core/companies.h"
#include "platform/auth/passwords.h"
#include "platform/auth/sign_in.h"
#include "platform/db/values.h"
#include "platform/kit/args.h"

namespace velkor::core {
namespace {

constexpr const char* kOwnerRole = "00000000-0000-4000-8000-000000000001";
constexpr std::chrono::hours kOwnerInvitationValidity{24 * 7};

constexpr auto& str = kit::text_arg;

std::optional<std::string> opt_text(const db::Value& v) {
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  return std::nullopt;
}

rpc::FunctionAnswer answer(int status, Json body) { return rpc::FunctionAnswer{status, std::move(body)}; }

// The captcha token is checked with the verify service; without a secret nothing is checked.
std::optional<rpc::FunctionAnswer> captcha_problem(const Settings& settings, const std::string& token,
                                                   const std::string& remote) {
  if (settings.captcha_secret.empty()) return std::nullopt;
  if (token.empty() || token.starts_with("problem:"))
    return answer(400, {{"error", "Die Bot-Prüfung ist nicht bestanden. Bitte die Seite neu laden."}});
  auto reply = http_post_form(settings.captcha_verify_url,
                              {{"secret", settings.captcha_secret}, {"response", token}, {"remoteip", remote}},
                              std::chrono::seconds(10));
  if (!reply || reply->status >= 500)
    return answer(503, {{"error", "Die Bot-Prüfung ist gerade nicht erreichbar. Bitte später erneut versuchen."}});
  Json j = read_json_or_discarded(reply->body);
  if (!j.is_object() || !j.value("success", false))
    return answer(400, {{"error", "Die Bot-Prüfung ist nicht bestanden. Bitte die Seite neu laden."}});
  return std::nullopt;
}

rpc::FunctionAnswer anmelden(const SignInServices& svc, rpc::FunctionContext& ctx, const Json& body) {
  if (auto problem = captcha_problem(svc.settings, str(body, "turnstile"), ctx.remote_address)) return *problem;
  auto outcome = auth::sign_in_with_password(ctx.database, svc.accounts, str(body, "email"), str(body, "passwort"),
                                             ctx.remote_address, "");
  if (!outcome) return answer(500, {{"error", outcome.error().message}});
  switch (outcome->kind) {
    case auth::SignInOutcome::Kind::Locked:
      return answer(429, {{"error", "gesperrt"}, {"wartesekunden", outcome->wait_seconds}});
    case auth::SignInOutcome::Kind::Invalid:
      return answer(400, {{"error", "ungueltig"}});
    case auth::SignInOutcome::Kind::Ok:
      break;
  }
  Json session = svc.accounts.session_json(outcome->user, outcome->session);
  return answer(
      200, {{"sitzung", {{"access_token", session["access_token"]}, {"refresh_token", session["refresh_token"]}}}});
}

struct Invitation {
  std::string id;
  std::optional<std::string> email;
  std::optional<std::string> workspace_id;
  std::optional<std::string> workspace_name;
  std::optional<std::string> role_id;
  std::string expires_at;
  bool accepted = false;
};

Result<std::optional<Invitation>> find_invitation(db::Session& s, const auth::Accounts& accounts,
                                                  const std::string& token) {
  if (token.empty()) return std::optional<Invitation>();
  auto r = s.query(
      "SELECT i.id, i.email, i.workspace_id, w.name, i.role_id, i.expires_at, i.accepted_at FROM invitations i"
      " LEFT JOIN workspaces w ON w.id = i.workspace_id WHERE i.token_hash = ?1",
      {accounts.hash_token(token)});
  if (!r) return r.error();
  if (r->rows.empty()) return std::optional<Invitation>();
  const auto& row = r->rows[0];
  Invitation inv{opt_text(row[0]).value_or(""),
                 opt_text(row[1]),
                 opt_text(row[2]),
                 opt_text(row[3]),
                 opt_text(row[4]),
                 opt_text(row[5]).value_or(""),
                 opt_text(row[6]).has_value()};
  return std::optional<Invitation>(inv);
}

rpc::FunctionAnswer einladung_info(const SignInServices& svc, rpc::FunctionContext& ctx, const Json& body) {
  Json out = {{"valid", false}, {"accepted", false}, {"expired", false}, {"hat_konto", false}};
  Status st = ctx.database.read([&](db::Session& s) -> Status {
    auto inv = find_invitation(s, svc.accounts, str(body, "token"));
    if (!inv) return inv.error();
    if (!*inv) return ok_status();
    const Invitation& i = **inv;
    out["accepted"] = i.accepted;
    out["expired"] = !i.accepted && i.expires_at <= svc.accounts.now();
    out["valid"] = !i.accepted && !out["expired"].get<bool>();
    if (!out["valid"].get<bool>()) return ok_status();
    out["workspace_name"] = i.workspace_name.value_or("Velkor");
    if (i.email) {
      out["email"] = *i.email;
      auto user = svc.accounts.user_by_email(s, *i.email);
      if (!user) return user.error();
      out["hat_konto"] = user->has_value();
    }
    return ok_status();
  });
  if (!st) return answer(500, {{"error", st.error().message}});
  return answer(200, out);
}

rpc::FunctionAnswer einladung_annehmen(const SignInServices& svc, rpc::FunctionContext& ctx, const Json& body) {
  std::string error;
  Json out;
  Status st = ctx.database.write([&](db::Session& s) -> Status {
    auto found = find_invitation(s, svc.accounts, str(body, "token"));
    if (!found) return found.error();
    if (!*found) {
      error = "Dieser Einladungslink ist ungültig. Bitte deinen Admin um eine neue Einladung.";
      return ok_status();
    }
    const Invitation& inv = **found;
    if (inv.accepted) {
      error = "Diese Einladung wurde bereits angenommen. Bitte melde dich einfach an.";
      return ok_status();
    }
    if (inv.expires_at <= svc.accounts.now()) {
      error = "Diese Einladung ist abgelaufen. Bitte deinen Admin um eine neue.";
      return ok_status();
    }
    std::string email = auth::normalize_email(inv.email.value_or(str(body, "email")));
    if (email.find('@') == std::string::npos || email.size() > 320) {
      error = "Bitte eine gültige E-Mail-Adresse eingeben.";
      return ok_status();
    }
    auto existing = svc.accounts.user_by_email(s, email);
    if (!existing) return existing.error();
    std::string user_id;
    const bool had_account = existing->has_value();
    if (had_account) {
      user_id = (*existing)->id;
      // A locked account keeps its sign-in but joins nothing new.
      if ((*existing)->banned) {
        error = "Dieses Konto ist gesperrt und kann keine Einladung annehmen. Bitte wende dich an den Betreiber.";
        return ok_status();
      }
    } else {
      std::string password = str(body, "passwort");
      std::string name = str(body, "name");
      if (name.find_first_not_of(" \t") == std::string::npos) {
        error = "Bitte gib deinen Namen an.";
        return ok_status();
      }
      if (password.size() < 11 || password.size() > auth::kMaxPasswordBytes) {
        error = "Das Passwort muss mindestens 11 Zeichen lang sein.";
        return ok_status();
      }
      auto created = svc.accounts.create_user(s, email, password, name, !inv.workspace_id.has_value());
      if (!created) return created.error();
      user_id = created->id;
    }
    // Single use: only the first acceptance marks the row.
    auto mark = s.query("UPDATE invitations SET accepted_at = ?2 WHERE id = ?1 AND accepted_at IS NULL",
                        {inv.id, svc.accounts.now()});
    if (!mark) return mark.error();
    if (mark->changes != 1) return make_error("P0001", "Diese Einladung wurde bereits angenommen.");
    if (inv.workspace_id) {
      auto m = s.query(
          "INSERT INTO workspace_members (id, workspace_id, user_id, role_id, status, created_at)"
          " VALUES (?1, ?2, ?3, ?4, 'active', ?5) ON CONFLICT (workspace_id, user_id) DO UPDATE SET"
          " role_id = excluded.role_id, status = 'active'",
          {random_uuid(), *inv.workspace_id, user_id, inv.role_id ? db::Value(*inv.role_id) : db::Value(nullptr),
           svc.accounts.now()});
      if (!m) return m.error();
    }
    out = {{"hatte_konto", had_account}, {"email", email}};
    return ok_status();
  });
  if (!st) return answer(st.error().code == "P0001" ? 409 : 500, {{"error", st.error().message}});
  if (!error.empty()) return answer(400, {{"error", error}});
  return answer(200, out);
}

bool may_create_company(db::Session& s, const rest::Caller& caller, const std::string& mode) {
  if (caller.role == rest::Caller::Role::Service) return true;
  if (caller.role != rest::Caller::Role::Authenticated || mode == "niemand") return false;
  // A locked account gets no new company; an operator's choice for the account comes
  // before the installation's rule.
  auto choice = s.query("SELECT banned, darf_unternehmen FROM auth_users WHERE id = ?1", {caller.user_id});
  if (!choice) return false;
  if (!choice->rows.empty()) {
    if (db::int_of(choice->rows[0][0]) == 1) return false;
    if (!std::holds_alternative<std::nullptr_t>(choice->rows[0][1])) return db::int_of(choice->rows[0][1]) == 1;
  }
  if (mode == "alle") return true;
  auto r = s.query(
      "SELECT CASE WHEN (SELECT installation_owner FROM auth_users WHERE id = ?1) = 1 OR EXISTS (SELECT 1 FROM"
      " unternehmen_mitglieder WHERE user_id = ?1 AND role_id = ?2) THEN 1 ELSE 0 END",
      {caller.user_id, std::string(kOwnerRole)});
  return r && !r->rows.empty() && std::get_if<int64_t>(&r->rows[0][0]) && std::get<int64_t>(r->rows[0][0]) == 1;
}

}  // namespace

void register_sign_in(rpc::Registry& registry, const SignInServices& svc) {
  registry.add_function("anmelden",
                        [svc](rpc::FunctionContext& ctx, const Json& body) { return anmelden(svc, ctx, body); });
  registry.add_function("einladung", [svc](rpc::FunctionContext& ctx, const Json& body) {
    std::string action = str(body, "action");
    if (action == "info") return einladung_info(svc, ctx, body);
    if (action == "annehmen") return einladung_annehmen(svc, ctx, body);
    if (action == "senden" && svc.send_invitation) return svc.send_invitation(ctx, body);
    return answer(400, {{"error", "Unbekannte Aktion: " + action}});
  });
  registry.add_procedure(rpc::Procedure{
      .name = "konto_gesperrt",
      .params = {},
      .optional_params = {},
      .writes = false,
      .fn = [](rpc::CallContext& ctx, const Json&) -> Result<Json> {
        const auto& caller = ctx.access.caller();
        if (caller.user_id.empty()) return Json(false);
        auto r = ctx.session.query("SELECT banned FROM auth_users WHERE id = ?1", {caller.user_id});
        if (!r) return r.error();
        return Json(!r->rows.empty() && std::get_if<int64_t>(&r->rows[0][0]) && std::get<int64_t>(r->rows[0][0]) == 1);
      }});
  std::string mode = svc.settings.unternehmen_anlegen;
  registry.add_procedure(rpc::Procedure{.name = "darf_unternehmen_anlegen",
                                        .params = {},
                                        .optional_params = {},
                                        .writes = false,
                                        .fn = [mode](rpc::CallContext& ctx, const Json&) -> Result<Json> {
                                          return Json(may_create_company(ctx.session, ctx.access.caller(), mode));
                                        }});
  registry.add_procedure(rpc::Procedure{.name = "create_unternehmen",
                                        .params = {"p_name", "p_slug", "p_branche", "p_kind"},
                                        .optional_params = {"p_slug", "p_branche", "p_kind"},
                                        .writes = true,
                                        .fn = [mode](rpc::CallContext& ctx, const Json& args) -> Result<Json> {
                                          if (ctx.access.caller().role == rest::Caller::Role::Authenticated &&
                                              !may_create_company(ctx.session, ctx.access.caller(), mode))
                                            return make_error("42501", "Du darfst kein Unternehmen anlegen.");
                                          return create_unternehmen(ctx, args);
                                        }});
  registry.add_procedure(
      rpc::Procedure{.name = "sitzung_beenden",
                     .params = {"p_session_id"},
                     .optional_params = {},
                     .writes = true,
                     .fn = [](rpc::CallContext& ctx, const Json& args) -> Result<Json> {
                       const auto& caller = ctx.access.caller();
                       if (caller.user_id.empty()) return make_error("42501", "Bitte zuerst anmelden.");
                       // Only the caller's own sessions: nobody ends another person's sign-in.
                       auto r = ctx.session.query(
                           "UPDATE auth_sessions SET ended_at = ?3 WHERE id = ?1 AND user_id = ?2 AND ended_at IS NULL",
                           {str(args, "p_session_id"), caller.user_id, iso_timestamp(ctx.clock.now())});
                       if (!r) return r.error();
                       return Json(r->changes == 1);
                     }});
}

Result<std::optional<std::string>> owner_invitation(db::Database& database, const auth::Accounts& accounts,
                                                    const std::string& public_url,
                                                    const std::optional<std::string>& email) {
  std::optional<std::string> link;
  Status st = database.write([&](db::Session& s) -> Status {
    auto users = s.query("SELECT count(*) FROM auth_users");
    if (!users) return users.error();
    if (std::get<int64_t>(users->rows[0][0]) > 0) return ok_status();
    auto withdraw = s.query("DELETE FROM invitations WHERE workspace_id IS NULL AND accepted_at IS NULL");
    if (!withdraw) return withdraw.error();
    std::string token = auth::Accounts::new_token();
    auto r = s.query(
        "INSERT INTO invitations (id, workspace_id, email, role_id, token_hash, created_at, expires_at)"
        " VALUES (?1, NULL, ?2, ?3, ?4, ?5, ?6)",
        {random_uuid(), email ? db::Value(auth::normalize_email(*email)) : db::Value(nullptr), std::string(kOwnerRole),
         accounts.hash_token(token), accounts.now(), iso_timestamp(accounts.clock().now() + kOwnerInvitationValidity)});
    if (!r) return r.error();
    link = public_url + "/?einladung=" + token;
    return ok_status();
  });
  if (!st) return st.error();
  return link;
}

}  // namespace velkor::core
