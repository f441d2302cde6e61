/*
 * Builds a table of vault procedures and registers each one with the RPC registry, wrapping its
 * function pointer in a lambda that calls it with a copy of VaultServices. It then installs a
 * single lock guard. The guard's open calls are kFrameCalls plus every vault procedure name, so a
 * closed vault can still be set up, unlocked or reset. Its closed test asks closed_for, using the
 * installation's requirement as it stood at registration.
 */
#include "vault/vault.h"

#include "vault/procedures.h"
#include "vault/vault_store.h"

namespace velkor::vault {
namespace {

using Fn = Result<Json> (*)(const VaultServices&, rpc::CallContext&, const Json&);

// One table row: the procedure name, its parameter names, the subset of those that may be omitted,
// whether the call writes, and the function it dispatches to.
struct Entry {
  const char* name;
  std::vector<std::string> params;
  std::vector<std::string> optional;
  bool writes;
  Fn fn;
};

// What stays reachable while a vault is closed: the frame (profile, areas, preferences,
// theme, the error book's reporting), sign-in and sign-out, and the lock screen itself.
// Everything else that is called by name is refused until the vault is open.
const std::set<std::string, std::less<>> kFrameCalls = {
    "set_ui_pref",     "set_theme", "diagnose_melden", "schema_stand", "konto_gesperrt", "darf_unternehmen_anlegen",
    "sitzung_beenden", "anmelden",  "einladung",       "meine_rechte"};

}  // namespace

void register_procedures(rpc::Registry& registry, const VaultServices& services) {
  // Optional names also appear in params. For example, tresor_einrichten lists p_leerlauf_s and
  // p_notschluessel in both, so they are known parameters that a caller may leave out.
  const std::vector<Entry> entries = {
      {"tresor_vorbereitung", {}, {}, false, tresor_vorbereitung},
      {"tresor_einrichten",
       {"p_salt", "p_verifier", "p_umhuellter_mk", "p_kdf", "p_kdf_params", "p_leerlauf_s", "p_notfall",
        "p_notschluessel"},
       {"p_leerlauf_s", "p_notschluessel"},
       true,
       tresor_einrichten},
      {"tresor_entsperren", {"p_schluessel_id", "p_auth_key"}, {}, true, tresor_entsperren},
      {"tresor_wege", {"p_weg"}, {}, false, tresor_wege},
      {"tresor_weg_hinzufuegen",
       {"p_weg", "p_salt", "p_verifier", "p_umhuellter_mk", "p_bezeichnung", "p_passkey_id", "p_rp_id"},
       {},
       true,
       tresor_weg_hinzufuegen},
      {"tresor_passwort_neu",
       {"p_alter_auth_key", "p_salt", "p_verifier", "p_umhuellter_mk"},
       {},
       true,
       tresor_passwort_neu},
      {"tresor_codes_ersetzen", {"p_codes", "p_konto_passwort"}, {"p_konto_passwort"}, true, tresor_codes_ersetzen},
      {"tresor_sperren", {}, {}, true, tresor_sperren},
      {"tresor_alles_sperren", {}, {}, true, tresor_alles_sperren},
      {"tresor_lebt", {}, {}, true, tresor_lebt},
      {"tresor_offen", {}, {}, false, tresor_offen},
      {"tresor_zuruecksetzen", {"p_konto_passwort"}, {}, true, tresor_zuruecksetzen},
      {"sitzungspolitik", {}, {}, false, sitzungspolitik},
      {"sitzungspolitik_setzen", {"p_werte"}, {}, true, sitzungspolitik_setzen},
  };
  rest::LockGuard guard;
  guard.open_calls = kFrameCalls;
  for (const Entry& e : entries) {
    // Every vault procedure bypasses the guard, not just the frame calls, so the lock screen can
    // reach all of them while the vault is closed.
    guard.open_calls.insert(e.name);
    // Copied into a local so the lambda captures the function pointer itself and not the loop
    // reference e, which points into entries and dies when this function returns.
    Fn fn = e.fn;
    // services is captured by value, but its accounts member is a reference, so the Accounts
    // object must outlive every use of these procedures.
    registry.add_procedure(rpc::Procedure{
        .name = e.name,
        .params = e.params,
        .optional_params = e.optional,
        .writes = e.writes,
        .fn = [services, fn](rpc::CallContext& ctx, const Json& args) { return fn(services, ctx, args); }});
  }
  // Read once here and captured by value, so a later change to services does not reach the guard.
  const bool required = services.installation_requires;
  // Evaluated for each guarded request; a database error from closed_for comes back as the
  // Result's error, not as a boolean.
  guard.closed = [required](db::Session& s, const rest::Caller& caller, TimePoint now) {
    return closed_for(s, caller.user_id, caller.session_id, now, required);
  };
  // The guard is handed over whole, so open_calls and closed must both be filled before this line.
  rest::install_lock_guard(std::move(guard));
}

}  // namespace velkor::vault
