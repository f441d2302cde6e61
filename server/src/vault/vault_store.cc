/*
 * Reads the vault tables for one account and one sign-in and turns them into a lock decision.
 * account_rules gathers several inputs and lets effective_policy merge them: the settings of each
 * non-deleted area the user reaches through active membership or a company, whether a vault row
 * exists, and the user's own idle and pause choice. closed_for chains account_rules and
 * session_state. set_session_open writes the two session timestamps that session_state reads back.
 */
#include "vault/vault_store.h"

#include "common/timestamps.h"
#include "platform/db/values.h"

namespace velkor::vault {
namespace {

// An SQL NULL gives nullopt without parsing. Any other value is read as text and goes through
// parse_timestamp.
std::optional<TimePoint> time_of(const db::Value& v) {
  auto text = db::optional_text(v);
  return text ? parse_timestamp(*text) : std::nullopt;
}

}  // namespace

Result<AccountRules> account_rules(db::Session& s, const std::string& user_id, bool installation_requires) {
  AccountRules rules;
  auto areas = s.query(
      "SELECT w.settings FROM workspaces w WHERE w.deleted_at IS NULL AND (w.id IN (SELECT wm.workspace_id FROM"
      " workspace_members wm WHERE wm.user_id = ?1 AND wm.status = 'active') OR w.unternehmen_id IN (SELECT"
      " um.unternehmen_id FROM unternehmen_mitglieder um WHERE um.user_id = ?1))",
      {user_id});
  if (!areas) return areas.error();
  std::vector<Json> settings;
  // Each matching area contributes one settings object, so an account with no areas hands empty
  // lists to strictest_rule and any_area_requires.
  for (const auto& row : areas->rows) settings.push_back(db::json_of(row[0]));
  rules.area_rule = strictest_rule(settings);
  // The installation setting forces a vault even when no area asks for one.
  rules.required = installation_requires || any_area_requires(settings);

  auto vault = s.query("SELECT 1 FROM tresore WHERE user_id = ?1", {user_id});
  if (!vault) return vault.error();
  // Only the presence of a row matters, not its contents.
  rules.has_vault = !vault->rows.empty();

  auto own = s.query("SELECT leerlauf_s, bei_pause FROM tresor_politik WHERE user_id = ?1", {user_id});
  if (!own) return own.error();
  if (!own->rows.empty()) {
    const auto& row = own->rows[0];
    // NULL columns leave the optionals empty, so effective_policy can tell "no own choice" apart
    // from an explicit value such as 0 seconds or false.
    if (!std::holds_alternative<std::nullptr_t>(row[0])) rules.own_idle_s = static_cast<int>(db::int_of(row[0]));
    if (!std::holds_alternative<std::nullptr_t>(row[1])) rules.own_on_pause = db::int_of(row[1]) != 0;
  }
  rules.policy = effective_policy(rules.own_idle_s, rules.own_on_pause, rules.area_rule);
  return rules;
}

// A sign-in that has ended or does not exist yields an OpenState with both times unset, not an
// error.
Result<OpenState> session_state(db::Session& s, const std::string& session_id) {
  auto r = s.query("SELECT tresor_geoeffnet_am, tresor_lebt_am FROM auth_sessions WHERE id = ?1 AND ended_at IS NULL",
                   {session_id});
  if (!r) return r.error();
  OpenState state;
  if (r->rows.empty()) return state;
  state.opened = time_of(r->rows[0][0]);
  state.alive = time_of(r->rows[0][1]);
  return state;
}

Result<bool> closed_for(db::Session& s, const std::string& user_id, const std::string& session_id, TimePoint now,
                        bool installation_requires) {
  auto rules = account_rules(s, user_id, installation_requires);
  if (!rules) return rules.error();
  // Without a vault row, the sign-in counts as closed exactly when a vault is required; the
  // session's timestamps are not read at all.
  if (!rules->has_vault) return rules->required;
  auto state = session_state(s, session_id);
  if (!state) return state.error();
  // The idle limit comes from the merged policy, and is_open weighs the opened and alive times
  // against it at now.
  return !is_open(*state, std::chrono::seconds(rules->policy.idle_s), now);
}

Status set_session_open(db::Session& s, const std::string& session_id, bool open, const std::string& now) {
  // Opening writes now into both columns, so opened and last-alive start out equal. Closing writes
  // NULL into both.
  db::Value at = open ? db::Value(now) : db::Value(nullptr);
  auto r =
      s.query("UPDATE auth_sessions SET tresor_geoeffnet_am = ?2, tresor_lebt_am = ?2 WHERE id = ?1", {session_id, at});
  if (!r) return r.error();
  return ok_status();
}

}  // namespace velkor::vault
