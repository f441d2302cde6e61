/*
 * Vault procedures to lock, keep alive, query, replace recovery codes and reset. Each starts with
 * sign_in_of. Replacing codes and resetting also demand the account password through
 * account_password_refusal. A wrong password does not fail the call: the refusal goes to
 * ctx.refusal_after_commit and the call returns false. That way the transaction, with the counted
 * failure, can commit before the caller sees the refusal. The open state lives in the
 * auth_sessions columns tresor_geoeffnet_am and tresor_lebt_am.
 */
#include "common/timestamps.h"
#include "platform/auth/lockout.h"
#include "platform/auth/passwords.h"
#include "platform/db/values.h"
#include "vault/caller_session.h"
#include "vault/procedures.h"
#include "vault/vault_store.h"
#include "vault/way_input.h"

namespace velkor::vault {
namespace {

// The account password as proof for changes that outlive this sign-in (new codes, reset).
// Checked exactly as typed (a password may begin or end with a blank) against the stored
// hash, under the sign-in's lockout, so a stolen sign-in cannot guess it here either.
// Never logged: neither the password nor its hash leave this function. nullopt: proven;
// else the refusal, with the failure already counted in this transaction.
Result<std::optional<Error>> account_password_refusal(const VaultServices& svc, rpc::CallContext& ctx,
                                                      const std::string& user_id, const std::string& password) {
  auto user = svc.accounts.user_by_id(ctx.session, user_id);
  if (!user) return user.error();
  // An account that has vanished is refused like a signed-out caller, not reported as an error.
  if (!*user) return std::optional<Error>(make_error("42501", "Bitte zuerst anmelden."));
  // The counter is kept per normalized email, so spellings that normalize_email maps together
  // share it.
  const std::string key = "konto:" + auth::normalize_email((*user)->email);
  const auto now = ctx.clock.now();
  auto attempts = svc.accounts.attempts(ctx.session, key);
  if (!attempts) return attempts.error();
  // While locked out, the password is not checked at all and no further failure is counted.
  if (long long wait = auth::wait_seconds(*attempts, now); wait > 0)
    return std::optional<Error>(
        make_error("P0001", "Zu viele Fehlversuche. Bitte in " + std::to_string(wait) + " Sekunden erneut versuchen."));
  // An over-long password counts as a failure without being hashed.
  bool valid = password.size() <= auth::kMaxPasswordBytes && auth::verify_password(password, (*user)->password_hash);
  if (valid) {
    if (auto st = svc.accounts.clear_attempts(ctx.session, key); !st) return st.error();
    return std::optional<Error>();
  }
  // Each wrong password advances the lockout under kAccountPolicy.
  auth::AttemptState next = auth::record_failure(*attempts, now, auth::kAccountPolicy);
  if (auto st = svc.accounts.save_attempts(ctx.session, key, next); !st) return st.error();
  return std::optional<Error>(make_error("P0001", "Passwort stimmt nicht"));
}

// A missing or non-text argument gives "", which callers treat as no proof.
std::string password_arg(const Json& args, const char* name) {
  auto it = args.find(name);
  return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// Locks only this sign-in. A token without a sign-in has nothing to lock and still gets true.
Result<Json> tresor_sperren(const VaultServices&, rpc::CallContext& ctx, const Json&) {
  auto who = sign_in_of(ctx);
  if (!who) return who.error();
  if (!who->session_id.empty())
    if (auto st = set_session_open(ctx.session, who->session_id, false, ""); !st) return st.error();
  return Json(true);
}

// Returns how many sign-ins were really open before clearing them. With two marked sessions, one
// idle longer than idle_s, the answer is 1.
Result<Json> tresor_alles_sperren(const VaultServices& svc, rpc::CallContext& ctx, const Json&) {
  auto who = sign_in_of(ctx);
  if (!who) return who.error();
  auto rules = account_rules(ctx.session, who->user_id, svc.installation_requires);
  if (!rules) return rules.error();
  auto sessions = ctx.session.query(
      "SELECT id, tresor_geoeffnet_am, tresor_lebt_am FROM auth_sessions WHERE user_id = ?1 AND ended_at IS NULL"
      " AND tresor_geoeffnet_am IS NOT NULL",
      {who->user_id});
  if (!sessions) return sessions.error();
  int closed = 0;
  for (const auto& row : sessions->rows) {
    OpenState state;
    if (auto t = db::optional_text(row[1])) state.opened = parse_timestamp(*t);
    if (auto t = db::optional_text(row[2])) state.alive = parse_timestamp(*t);
    if (is_open(state, std::chrono::seconds(rules->policy.idle_s), ctx.clock.now())) ++closed;
  }
  // Clears the marks on every session of the account, not only on those counted above.
  auto r = ctx.session.query(
      "UPDATE auth_sessions SET tresor_geoeffnet_am = NULL, tresor_lebt_am = NULL WHERE user_id = ?1", {who->user_id});
  if (!r) return r.error();
  return Json(closed);
}

// The heartbeat: it refreshes tresor_lebt_am only while the vault is still open for this sign-in.
Result<Json> tresor_lebt(const VaultServices& svc, rpc::CallContext& ctx, const Json&) {
  auto who = sign_in_of(ctx);
  if (!who) return who.error();
  auto open = session_open(svc, ctx, who->user_id, who->session_id);
  if (!open) return open.error();
  if (!*open) {
    // Run out: cleared, so that a later heartbeat cannot revive it.
    if (!who->session_id.empty())
      if (auto st = set_session_open(ctx.session, who->session_id, false, ""); !st) return st.error();
    return Json(false);
  }
  auto r = ctx.session.query("UPDATE auth_sessions SET tresor_lebt_am = ?2 WHERE id = ?1",
                             {who->session_id, iso_timestamp(ctx.clock.now())});
  if (!r) return r.error();
  return Json(true);
}

Result<Json> tresor_offen(const VaultServices& svc, rpc::CallContext& ctx, const Json&) {
  auto who = sign_in_of(ctx);
  if (!who) return who.error();
  auto open = session_open(svc, ctx, who->user_id, who->session_id);
  if (!open) return open.error();
  return Json(*open);
}

Result<Json> tresor_codes_ersetzen(const VaultServices& svc, rpc::CallContext& ctx, const Json& args) {
  auto who = sign_in_of(ctx);
  if (!who) return who.error();
  // The codes are checked first, so malformed input fails before any password attempt is counted.
  auto codes = code_records(args, "p_codes");
  if (!codes) return codes.error();
  std::string password = password_arg(args, "p_konto_passwort");
  if (password.empty())
    return make_error("P0001",
                      "Nachweis fehlt: Zum Ersetzen braucht es zusätzlich dein Konto-Passwort — oder einen frisch "
                      "bestätigten zweiten Faktor.");
  auto open = session_open(svc, ctx, who->user_id, who->session_id);
  if (!open) return open.error();
  // A locked vault fails before the password is checked, so no attempt is counted.
  if (!*open) return rest::vault_locked_error();
  auto refusal = account_password_refusal(svc, ctx, who->user_id, password);
  if (!refusal) return refusal.error();
  if (*refusal) {
    ctx.refusal_after_commit = **refusal;
    return Json(false);
  }
  // The old codes are deleted and the new ones inserted in the same transaction.
  auto gone = ctx.session.query("DELETE FROM tresor_wege WHERE user_id = ?1 AND art = 'code'", {who->user_id});
  if (!gone) return gone.error();
  if (auto st = insert_codes(ctx.session, who->user_id, *codes, iso_timestamp(ctx.clock.now())); !st) return st.error();
  return Json(true);
}

// Needs no open vault, only the account password.
Result<Json> tresor_zuruecksetzen(const VaultServices& svc, rpc::CallContext& ctx, const Json& args) {
  auto who = sign_in_of(ctx);
  if (!who) return who.error();
  std::string password = password_arg(args, "p_konto_passwort");
  if (password.empty()) return make_error("22023", "Zur Bestätigung braucht es dein Konto-Passwort.");
  auto refusal = account_password_refusal(svc, ctx, who->user_id, password);
  if (!refusal) return refusal.error();
  if (*refusal) {
    ctx.refusal_after_commit = **refusal;
    return Json(false);
  }
  auto vault = ctx.session.query("SELECT 1 FROM tresore WHERE user_id = ?1", {who->user_id});
  if (!vault) return vault.error();
  // Runs after the password is proven, so a wrong password is counted even when there is no vault.
  if (vault->rows.empty()) return make_error("P0001", "Es ist noch kein Master-Passwort eingerichtet.");
  // The ways go with the vault (ON DELETE CASCADE); every sign-in is closed.
  for (const char* sql : {"DELETE FROM tresor_wege WHERE user_id = ?1", "DELETE FROM tresore WHERE user_id = ?1",
                          "DELETE FROM auth_attempts WHERE key = 'tresor:' || ?1",
                          "UPDATE auth_sessions SET tresor_geoeffnet_am = NULL, tresor_lebt_am = NULL"
                          " WHERE user_id = ?1"}) {
    // Also clears the vault's own lockout counter, under the key 'tresor:' followed by the user
    // id.
    auto r = ctx.session.query(sql, {who->user_id});
    if (!r) return r.error();
  }
  return Json(true);
}

}  // namespace velkor::vault
