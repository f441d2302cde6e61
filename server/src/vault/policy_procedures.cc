/*
 * Serves the read and the change of the session policy that closes a vault by itself. Both
 * procedures resolve the caller, load account_rules and answer one row with the applied policy
 * beside the areas' bounds. A change is validated by apply_policy_patch against the areas' rule
 * before it is stored.
 */
#include "common/timestamps.h"
#include "vault/caller_session.h"
#include "vault/procedures.h"
#include "vault/vault_store.h"

namespace velkor::vault {
namespace {

// A null bereich_leerlauf_s means no area limits the idle time.
Json policy_row(const AccountRules& rules) {
  return Json::array({Json{{"tresor_leerlauf_s", rules.policy.idle_s},
                           {"tresor_bei_pause", rules.policy.on_pause},
                           {"bereich_leerlauf_s", rules.area_rule.idle_s ? Json(*rules.area_rule.idle_s) : Json()},
                           {"bereich_bei_pause", rules.area_rule.on_pause}}});
}

}  // namespace

Result<Json> sitzungspolitik(const VaultServices& svc, rpc::CallContext& ctx, const Json&) {
  auto who = sign_in_of(ctx);
  if (!who) return who.error();
  auto rules = account_rules(ctx.session, who->user_id, svc.installation_requires);
  if (!rules) return rules.error();
  return policy_row(*rules);
}

Result<Json> sitzungspolitik_setzen(const VaultServices& svc, rpc::CallContext& ctx, const Json& args) {
  auto who = sign_in_of(ctx);
  if (!who) return who.error();
  auto rules = account_rules(ctx.session, who->user_id, svc.installation_requires);
  if (!rules) return rules.error();
  // A missing p_werte is passed on as null, which apply_policy_patch rejects.
  auto next = apply_policy_patch(rules->policy, args.value("p_werte", Json()), rules->area_rule);
  if (!next) return next.error();
  auto r = ctx.session.query(
      "INSERT INTO tresor_politik (user_id, leerlauf_s, bei_pause, updated_at) VALUES (?1, ?2, ?3, ?4)"
      " ON CONFLICT (user_id) DO UPDATE SET leerlauf_s = excluded.leerlauf_s, bei_pause = excluded.bei_pause,"
      " updated_at = excluded.updated_at",
      {who->user_id, int64_t{next->idle_s}, int64_t{next->on_pause ? 1 : 0}, iso_timestamp(ctx.clock.now())});
  if (!r) return r.error();
  // Reloading after the write returns the policy as account_rules now derives it, with the area
  // bounds applied.
  auto fresh = account_rules(ctx.session, who->user_id, svc.installation_requires);
  if (!fresh) return fresh.error();
  return policy_row(*fresh);
}

}  // namespace velkor::vault
