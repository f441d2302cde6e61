/*
 * Implements the procedures that open a vault: reporting its state, first set-up, unlocking,
 * listing unused emergency codes, adding a device way and replacing the master password. Each
 * procedure first resolves the caller with sign_in_of, then reads the vault row in tresore and its
 * ways in tresor_wege. Unlocking and password change share one attempts record per account through
 * svc.accounts and the auth lockout helpers. The tresore.fehl_wege column holds the code ways
 * failed since the last counted failure and is fed to code_failure_counts. A successful open is
 * recorded per sign-in with set_session_open.
 */
#include <algorithm>

#include "common/crypto.h"
#include "common/timestamps.h"
#include "platform/auth/lockout.h"
#include "platform/db/values.h"
#include "vault/caller_session.h"
#include "vault/procedures.h"
#include "vault/vault_store.h"
#include "vault/way_input.h"

namespace velkor::vault {
namespace {

// Failed unlocks count per account, whatever sign-in they come from.
std::string attempts_key(const std::string& user_id) { return "tresor:" + user_id; }

// Builds the single-row answer of an unlock. An empty reason becomes a null grund, and a missing
// wait becomes a null wartesekunden.
Json unlock_row(bool ok, const Json& wrapped, const std::string& reason, std::optional<long long> wait = {}) {
  return Json::array({Json{{"ok", ok},
                           {"umhuellter_mk", wrapped},
                           {"grund", reason.empty() ? Json() : Json(reason)},
                           {"wartesekunden", wait ? Json(*wait) : Json()}}});
}

// Accepts only an object with exactly the integer keys m, t and p in range. For example, {m:19456,
// t:2, p:1} passes, while the same object with an extra key fails on the size check.
Result<bool> valid_kdf_params(const Json& params) {
  if (!params.is_object()) return false;
  for (const char* key : {"m", "t", "p"})
    if (!params.contains(key) || !params[key].is_number_integer()) return false;
  int64_t m = params["m"], t = params["t"], p = params["p"];
  return m >= 19456 && m <= 4194304 && t >= 1 && t <= 10 && p >= 1 && p <= 4 && params.size() == 3;
}

// Each row gets a fresh random id. id_out is written only after the insert succeeded.
Status insert_way(db::Session& s, const std::string& user, const std::string& kind, int position, const WayRecord& way,
                  const std::string& now, std::string* id_out = nullptr) {
  std::string id = random_uuid();
  auto r = s.query(
      "INSERT INTO tresor_wege (id, user_id, art, position, salt, verifier, umhuellter_mk, created_at)"
      " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
      {id, user, kind, int64_t{position}, way.salt, way.verifier, way.wrapped_key, now});
  if (!r) return r.error();
  if (id_out) *id_out = id;
  return ok_status();
}

}  // namespace

Status insert_codes(db::Session& s, const std::string& user, const std::vector<WayRecord>& codes,
                    const std::string& now) {
  // Code positions start at 1, and the password way uses 0. The first failing insert is returned
  // and the rest are not attempted.
  for (size_t i = 0; i < codes.size(); ++i)
    if (auto st = insert_way(s, user, "code", static_cast<int>(i + 1), codes[i], now); !st) return st;
  return ok_status();
}

Result<bool> session_open(const VaultServices& svc, rpc::CallContext& ctx, const std::string& user_id,
                          const std::string& session_id) {
  // A call without a sign-in session is never open, and it is answered without any query.
  if (session_id.empty()) return false;
  auto closed = closed_for(ctx.session, user_id, session_id, ctx.clock.now(), svc.installation_requires);
  if (!closed) return closed.error();
  auto rules = account_rules(ctx.session, user_id, svc.installation_requires);
  if (!rules) return rules.error();
  // A sign-in counts as open only when the account has a vault and closed_for reports it not
  // closed.
  return rules->has_vault && !*closed;
}

Result<Json> tresor_vorbereitung(const VaultServices& svc, rpc::CallContext& ctx, const Json&) {
  auto who = sign_in_of(ctx);
  if (!who) return who.error();
  auto rules = account_rules(ctx.session, who->user_id, svc.installation_requires);
  if (!rules) return rules.error();
  auto open = session_open(svc, ctx, who->user_id, who->session_id);
  if (!open) return open.error();
  // Defaults answer an account without a vault: nulls, no devices and no open codes.
  Json row{{"hat_tresor", rules->has_vault},
           {"offen", *open},
           {"pflicht", rules->required},
           {"salt", nullptr},
           {"schluessel_id", nullptr},
           {"kdf", nullptr},
           {"kdf_params", nullptr},
           {"geraete", Json::array()},
           {"codes_offen", 0}};
  if (!rules->has_vault) return Json::array({row});
  auto vault = ctx.session.query("SELECT kdf, kdf_params FROM tresore WHERE user_id = ?1", {who->user_id});
  if (!vault) return vault.error();
  row["kdf"] = db::text_of(vault->rows[0][0]);
  row["kdf_params"] = db::json_of(vault->rows[0][1]);
  auto ways = ctx.session.query(
      "SELECT id, art, salt, credential_id, rp_id, bezeichnung, benutzt_am FROM tresor_wege WHERE user_id = ?1"
      " ORDER BY art, position, created_at",
      {who->user_id});
  if (!ways) return ways.error();
  int open_codes = 0;
  // Rows arrive sorted by art and position. A password row fills schluessel_id and salt, a code
  // counts only while benutzt_am is null, and a device's null columns become empty strings.
  for (const auto& w : ways->rows) {
    std::string kind = db::text_of(w[1]);
    if (kind == "passwort") {
      row["schluessel_id"] = db::text_of(w[0]);
      row["salt"] = db::text_of(w[2]);
    } else if (kind == "code" && !db::optional_text(w[6])) {
      ++open_codes;
    } else if (kind == "geraet") {
      row["geraete"].push_back(Json{{"id", db::text_of(w[0])},
                                    {"salt", db::text_of(w[2])},
                                    {"credential_id", db::optional_text(w[3]).value_or("")},
                                    {"rp_id", db::optional_text(w[4]).value_or("")},
                                    {"bezeichnung", db::optional_text(w[5]).value_or("")}});
    }
  }
  row["codes_offen"] = open_codes;
  return Json::array({row});
}

Result<Json> tresor_einrichten(const VaultServices& svc, rpc::CallContext& ctx, const Json& args) {
  auto who = sign_in_of(ctx);
  if (!who) return who.error();
  // Every argument is validated before the first write, so a rejected call changes nothing.
  auto password_way = way_record(args, "p_salt", "p_verifier", "p_umhuellter_mk", kSaltBytes);
  if (!password_way) return password_way.error();
  if (args.value("p_kdf", Json()) != "argon2id") return make_error("22023", "p_kdf muss „argon2id“ sein.");
  auto params_ok = valid_kdf_params(args.value("p_kdf_params", Json()));
  if (!*params_ok)
    return make_error("22023", "p_kdf_params braucht m (19456–4194304 KiB), t (1–10) und p (1–4) als ganze Zahlen.");
  auto codes = code_records(args, "p_notfall");
  if (!codes) return codes.error();
  // Set-up refuses any non-null p_notschluessel. Only absent or null is accepted.
  if (args.contains("p_notschluessel") && !args["p_notschluessel"].is_null())
    return make_error("22023", "Ein Notschlüssel wird hier nicht angenommen (p_notschluessel bleibt leer).");
  std::optional<int> idle;
  if (args.contains("p_leerlauf_s") && !args["p_leerlauf_s"].is_null()) {
    const Json& v = args["p_leerlauf_s"];
    if (!v.is_number_integer() || v.get<int64_t>() < 60 || v.get<int64_t>() > 14400)
      return make_error("22023", "p_leerlauf_s muss eine ganze Zahl von 60 bis 14400 Sekunden sein.");
    idle = v.get<int>();
  }

  auto existing = ctx.session.query("SELECT 1 FROM tresore WHERE user_id = ?1", {who->user_id});
  if (!existing) return existing.error();
  // A second set-up is refused, so the existing password way and codes stay as they are.
  if (!existing->rows.empty())
    return make_error("P0001",
                      "Für dieses Konto ist schon ein Master-Passwort eingerichtet. Es wurde nichts geändert.");

  std::string now = iso_timestamp(ctx.clock.now());
  // The failed-ways list starts empty, and the KDF parameters are stored exactly as sent, after
  // valid_kdf_params approved them.
  auto r = ctx.session.query(
      "INSERT INTO tresore (user_id, kdf, kdf_params, fehl_wege, created_at, updated_at)"
      " VALUES (?1, 'argon2id', ?2, '[]', ?3, ?3)",
      {who->user_id, args["p_kdf_params"].dump(), now});
  if (!r) return r.error();
  std::string way_id;
  // The password way sits at position 0, and its id is returned to the page as schluessel_id.
  if (auto st = insert_way(ctx.session, who->user_id, "passwort", 0, *password_way, now, &way_id); !st)
    return st.error();
  if (auto st = insert_codes(ctx.session, who->user_id, *codes, now); !st) return st.error();
  if (idle) {
    // The idle time chosen at set-up, never looser than the areas ask.
    auto rules = account_rules(ctx.session, who->user_id, svc.installation_requires);
    if (!rules) return rules.error();
    // Example: a chosen 1800 s under an area limit of 600 s stores 600.
    int chosen = rules->area_rule.idle_s ? std::min(*idle, *rules->area_rule.idle_s) : *idle;
    auto p = ctx.session.query(
        "INSERT INTO tresor_politik (user_id, leerlauf_s, updated_at) VALUES (?1, ?2, ?3)"
        " ON CONFLICT (user_id) DO UPDATE SET leerlauf_s = excluded.leerlauf_s, updated_at = excluded.updated_at",
        {who->user_id, int64_t{chosen}, now});
    if (!p) return p.error();
  }
  // The page holds the content key after set-up, so this sign-in is open.
  if (!who->session_id.empty())
    if (auto st = set_session_open(ctx.session, who->session_id, true, now); !st) return st.error();
  return Json{{"ok", true}, {"schluessel_id", way_id}};
}

// Answers one row with a reason: keine_sitzung, kein_tresor, unbekannt, gesperrt (with
// wartesekunden) or falsch. On success it answers ok and the wrapped key.
Result<Json> tresor_entsperren(const VaultServices& svc, rpc::CallContext& ctx, const Json& args) {
  auto who = sign_in_of(ctx);
  if (!who) return who.error();
  // A missing or non-string id becomes empty, which then matches no way and ends as unbekannt.
  std::string way_id =
      args.value("p_schluessel_id", Json()).is_string() ? args["p_schluessel_id"].get<std::string>() : std::string();
  auto auth_key = base64_param(args, "p_auth_key", kAuthKeyBytes);
  if (!auth_key) return auth_key.error();
  if (who->session_id.empty()) return unlock_row(false, nullptr, "keine_sitzung");
  auto vault = ctx.session.query("SELECT fehl_wege FROM tresore WHERE user_id = ?1", {who->user_id});
  if (!vault) return vault.error();
  if (vault->rows.empty()) return unlock_row(false, nullptr, "kein_tresor");
  auto way = ctx.session.query(
      "SELECT art, verifier, umhuellter_mk, benutzt_am FROM tresor_wege WHERE id = ?1 AND user_id = ?2",
      {way_id, who->user_id});
  if (!way) return way.error();
  if (way->rows.empty()) return unlock_row(false, nullptr, "unbekannt");

  const auto now = ctx.clock.now();
  const std::string key = attempts_key(who->user_id);
  auto attempts = svc.accounts.attempts(ctx.session, key);
  if (!attempts) return attempts.error();
  const auto& w = way->rows[0];
  const std::string kind = db::text_of(w[0]);
  // Entries of fehl_wege that are not strings are dropped.
  Json failed_json = db::json_of(vault->rows[0][0], Json::array());
  std::vector<std::string> failed;
  if (failed_json.is_array())
    for (const Json& f : failed_json)
      if (f.is_string()) failed.push_back(f.get<std::string>());
  // The page tries one typed code on every code way in turn. Only the call that starts
  // such a pass waits for the lockout (and is the one that counts), so that a right code
  // is still reached on its own way after the pass began.
  const bool inside_pass =
      kind == "code" && !failed.empty() && std::find(failed.begin(), failed.end(), way_id) == failed.end();
  if (long long wait = auth::wait_seconds(*attempts, now); wait > 0 && !inside_pass)
    return unlock_row(false, nullptr, "gesperrt", wait);

  const bool used = db::optional_text(w[3]).has_value();
  // A used emergency code never matches, even with the right key.
  const bool match = !used && constant_time_equal(verifier_of(*auth_key), db::text_of(w[1]));
  const std::string stamp = iso_timestamp(now);
  if (match) {
    // A match clears both the attempts record and the failed-ways list, so the next typo starts
    // fresh.
    if (auto st = svc.accounts.clear_attempts(ctx.session, key); !st) return st.error();
    auto r = ctx.session.query("UPDATE tresore SET fehl_wege = '[]' WHERE user_id = ?1", {who->user_id});
    if (!r) return r.error();
    // An emergency code opens once.
    if (kind == "code") {
      auto u = ctx.session.query("UPDATE tresor_wege SET benutzt_am = ?2 WHERE id = ?1", {way_id, stamp});
      if (!u) return u.error();
    }
    if (auto st = set_session_open(ctx.session, who->session_id, true, stamp); !st) return st.error();
    return unlock_row(true, db::text_of(w[2]), "");
  }

  // A failure on a password or device way always counts and empties the list of failed code ways.
  bool counts = true;
  if (kind == "code") {
    counts = code_failure_counts(failed, way_id);
  } else {
    failed.clear();
  }
  // The updated list is written back whether or not this failure counted.
  auto r =
      ctx.session.query("UPDATE tresore SET fehl_wege = ?2 WHERE user_id = ?1", {who->user_id, Json(failed).dump()});
  if (!r) return r.error();
  long long wait = 0;
  if (counts) {
    // Only a counted failure advances the lockout, so one typo tried over every code way costs one
    // failure.
    auth::AttemptState next = auth::record_failure(*attempts, now, auth::kAccountPolicy);
    if (auto st = svc.accounts.save_attempts(ctx.session, key, next); !st) return st.error();
    wait = auth::wait_seconds(next, now);
  }
  // A code pass goes on to its other ways; the lock shows at the start of the next pass.
  if (wait > 0 && kind != "code") return unlock_row(false, nullptr, "gesperrt", wait);
  return unlock_row(false, nullptr, "falsch");
}

Result<Json> tresor_wege(const VaultServices&, rpc::CallContext& ctx, const Json& args) {
  auto who = sign_in_of(ctx);
  if (!who) return who.error();
  // Only unused emergency codes are listed, with id and salt, in their numbered order.
  if (args.value("p_weg", Json()) != "wiederherstellung")
    return make_error("22023", "Unbekannter Weg: p_weg kennt nur „wiederherstellung“.");
  auto ways = ctx.session.query(
      "SELECT id, salt FROM tresor_wege WHERE user_id = ?1 AND art = 'code' AND benutzt_am IS NULL"
      " ORDER BY position, created_at",
      {who->user_id});
  if (!ways) return ways.error();
  Json out = Json::array();
  for (const auto& w : ways->rows) out.push_back(Json{{"id", db::text_of(w[0])}, {"salt", db::text_of(w[1])}});
  return out;
}

Result<Json> tresor_weg_hinzufuegen(const VaultServices& svc, rpc::CallContext& ctx, const Json& args) {
  auto who = sign_in_of(ctx);
  if (!who) return who.error();
  if (args.value("p_weg", Json()) != "geraet")
    return make_error("22023", "Unbekannter Weg: p_weg kennt hier nur „geraet“.");
  auto way = way_record(args, "p_salt", "p_verifier", "p_umhuellter_mk", kPrfSaltBytes);
  if (!way) return way.error();
  auto label = args.value("p_bezeichnung", Json());
  auto passkey = args.value("p_passkey_id", Json());
  auto host = args.value("p_rp_id", Json());
  // Label, passkey id and host must each be non-empty text, capped at 200, 1024 and 253
  // characters.
  if (!label.is_string() || label.get<std::string>().empty() || label.get<std::string>().size() > 200)
    return make_error("22023", "p_bezeichnung muss ein Name bis 200 Zeichen sein.");
  if (!passkey.is_string() || passkey.get<std::string>().empty() || passkey.get<std::string>().size() > 1024)
    return make_error("22023", "p_passkey_id muss die Kennung eines Passkeys sein.");
  if (!host.is_string() || host.get<std::string>().empty() || host.get<std::string>().size() > 253)
    return make_error("22023", "p_rp_id muss der Host-Name sein, zu dem der Passkey gehört.");
  // Only an open vault can teach a way: the page proved the master password just now.
  auto open = session_open(svc, ctx, who->user_id, who->session_id);
  if (!open) return open.error();
  // Nothing is stored while the vault of this sign-in is closed.
  if (!*open) return rest::vault_locked_error();
  std::string now = iso_timestamp(ctx.clock.now());
  std::string id = random_uuid();
  // Device ways are inserted without a position.
  auto r = ctx.session.query(
      "INSERT INTO tresor_wege (id, user_id, art, salt, verifier, umhuellter_mk, bezeichnung, credential_id, rp_id,"
      " created_at) VALUES (?1, ?2, 'geraet', ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
      {id, who->user_id, way->salt, way->verifier, way->wrapped_key, label.get<std::string>(),
       passkey.get<std::string>(), host.get<std::string>(), now});
  if (!r) return r.error();
  return Json(id);
}

Result<Json> tresor_passwort_neu(const VaultServices& svc, rpc::CallContext& ctx, const Json& args) {
  auto who = sign_in_of(ctx);
  if (!who) return who.error();
  auto old_key = base64_param(args, "p_alter_auth_key", kAuthKeyBytes);
  if (!old_key) return old_key.error();
  auto way = way_record(args, "p_salt", "p_verifier", "p_umhuellter_mk", kSaltBytes);
  if (!way) return way.error();
  auto current =
      ctx.session.query("SELECT id, verifier FROM tresor_wege WHERE user_id = ?1 AND art = 'passwort'", {who->user_id});
  if (!current) return current.error();
  if (current->rows.empty()) return make_error("P0001", "Es ist noch kein Master-Passwort eingerichtet.");
  const auto now = ctx.clock.now();
  const std::string key = attempts_key(who->user_id);
  auto attempts = svc.accounts.attempts(ctx.session, key);
  if (!attempts) return attempts.error();
  // The lockout is checked before the old key is compared, so a locked account cannot test
  // passwords here either.
  if (long long wait = auth::wait_seconds(*attempts, now); wait > 0)
    return make_error("P0001", "Zu viele Fehlversuche. Noch " + std::to_string(wait) + " Sekunden.");
  // A mismatch counts one failure and answers false. A match leaves the attempts record and
  // fehl_wege as they are.
  if (!constant_time_equal(verifier_of(*old_key), db::text_of(current->rows[0][1]))) {
    // Counted like a failed unlock: the old key is the master password.
    auth::AttemptState next = auth::record_failure(*attempts, now, auth::kAccountPolicy);
    if (auto st = svc.accounts.save_attempts(ctx.session, key, next); !st) return st.error();
    return Json(false);
  }
  // The password way is updated in place, so its id, the schluessel_id the page uses, stays the
  // same.
  auto r = ctx.session.query("UPDATE tresor_wege SET salt = ?2, verifier = ?3, umhuellter_mk = ?4 WHERE id = ?1",
                             {db::text_of(current->rows[0][0]), way->salt, way->verifier, way->wrapped_key});
  if (!r) return r.error();
  auto t =
      ctx.session.query("UPDATE tresore SET updated_at = ?2 WHERE user_id = ?1", {who->user_id, iso_timestamp(now)});
  if (!t) return t.error();
  return Json(true);
}

}  // namespace velkor::vault
