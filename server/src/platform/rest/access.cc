/*
 * Loads what a caller may reach from the database and answers permission questions from that
 * loaded state. Access::load reads the operator flag, the vault lock through the installed guard,
 * area grants (direct memberships plus every live area of each company membership), company grants
 * and the set of co-members. The query methods only read those loaded grants. A role's permissions
 * JSON maps a module to a list of actions, and "*" can stand as a module or as an action. The lock
 * guard is a process-wide shared pointer that is swapped under a mutex, so a reader keeps the
 * guard it fetched even if a new one is installed.
 */
#include "platform/rest/access.h"

#include <memory>
#include <mutex>

#include "common/json_reader.h"

namespace velkor::rest {
namespace {

const char* action_key(Action a) {
  switch (a) {
    case Action::View:
      return "view";
    case Action::Create:
      return "create";
    case Action::Edit:
      return "edit";
    case Action::Delete:
      return "delete";
    case Action::Finalize:
      return "finalize";
  }
  // Reached only for a value outside the enumeration.
  return "";
}

// Non-string values, such as null from a LEFT JOIN or a number, become an empty string.
std::string text(const db::Value& v) {
  auto* s = std::get_if<std::string>(&v);
  return s ? *s : std::string();
}

// A missing role (null permissions), unparsable text or a non-object all yield an empty object,
// and an empty object permits nothing.
Json permissions_of(const db::Value& v) {
  Json j = read_json_or_discarded(text(v));
  return j.is_object() ? j : Json::object();
}

// A "*" entry allows every action of that module. Non-string entries are skipped, and a list that
// is not an array allows nothing.
bool list_permits(const Json& list, std::string_view action) {
  if (!list.is_array()) return false;
  for (const Json& a : list)
    if (a.is_string() && (a.get_ref<const std::string&>() == "*" || a.get_ref<const std::string&>() == action))
      return true;
  return false;
}

std::mutex guard_mu;
std::shared_ptr<const LockGuard> installed_guard;  // guarded by guard_mu

// Copies the pointer under the lock so the caller can run the guard's callbacks without holding
// the mutex.
std::shared_ptr<const LockGuard> lock_guard() {
  std::lock_guard lock(guard_mu);
  return installed_guard;
}

}  // namespace

// The guard is built before the lock is taken, so only the pointer swap happens under it.
void install_lock_guard(LockGuard guard) {
  auto g = std::make_shared<const LockGuard>(std::move(guard));
  std::lock_guard lock(guard_mu);
  installed_guard = std::move(g);
}

Error vault_locked_error() { return make_error("42501", "tresor_zwang: Der Tresor ist zu."); }

// Anonymous, service and sessionless callers are never locked, and neither is anyone while no
// guard or no `closed` callback is installed.
Result<bool> vault_closed(db::Session& s, const Caller& caller, std::chrono::system_clock::time_point now) {
  if (caller.role != Caller::Role::Authenticated || caller.session_id.empty()) return false;
  auto guard = lock_guard();
  if (!guard || !guard->closed) return false;
  return guard->closed(s, caller, now);
}

Status Access::vault_check(const Table& table) const {
  // Tables without a module stay reachable while the vault is locked.
  if (vault_locked_ && !table.rule.module.empty()) return vault_locked_error();
  return ok_status();
}

Status Access::vault_check_call(std::string_view name) const {
  if (!vault_locked_) return ok_status();
  auto guard = lock_guard();
  // open_calls compares with std::less<>, so the string_view is looked up without building a
  // string.
  if (guard && guard->open_calls.count(name)) return ok_status();
  return vault_locked_error();
}

// Produces JSON array text such as ["a1","a2"], which is bound as a query parameter and matched by
// the dialect's in_json_array.
std::string Access::id_list(const std::vector<Grant>& grants) {
  Json list = Json::array();
  for (const Grant& g : grants) list.push_back(g.id);
  return list.dump();
}

// The "*" key is checked first. For example, {"*":["view"]} permits viewing in any module, but
// editing only where that module's own list allows it.
bool permits(const Json& permissions, std::string_view module, Action action) {
  if (!permissions.is_object()) return false;
  if (permissions.contains("*") && list_permits(permissions["*"], action_key(action))) return true;
  auto it = permissions.find(module);
  return it != permissions.end() && list_permits(*it, action_key(action));
}

Result<Access> Access::load(db::Session& s, const Caller& caller) {
  Access access;
  access.caller_ = caller;
  // Anonymous and service callers return with no grants; the service role is let through later by
  // is_service in each query method.
  if (caller.role != Caller::Role::Authenticated || caller.user_id.empty()) return access;
  auto closed = vault_closed(s, caller, caller.at);
  if (!closed) return closed.error();
  access.vault_locked_ = *closed;
  auto op = s.query(
      "SELECT CASE WHEN installation_owner = 1 OR betreiber = 1 THEN 1 ELSE 0 END FROM auth_users WHERE id = ?1",
      {caller.user_id});
  if (!op) return op.error();
  // Operator only when the column reads as integer 1; a missing user row gives false.
  access.operator_ =
      !op->rows.empty() && std::get_if<int64_t>(&op->rows[0][0]) && std::get<int64_t>(op->rows[0][0]) == 1;
  auto areas = s.query(
      "SELECT wm.workspace_id, w.unternehmen_id, r.permissions, r.key FROM workspace_members wm"
      " JOIN workspaces w ON w.id = wm.workspace_id LEFT JOIN roles r ON r.id = wm.role_id"
      " WHERE wm.user_id = ?1 AND wm.status = 'active' AND w.deleted_at IS NULL",
      {caller.user_id});
  if (!areas) return areas.error();
  for (const auto& r : areas->rows)
    access.area_grants_.push_back({text(r[0]), text(r[1]), permissions_of(r[2]), text(r[3])});

  // Company membership counts in every area of the company, future ones included.
  auto companies = s.query(
      "SELECT um.unternehmen_id, r.permissions, r.key FROM unternehmen_mitglieder um"
      " JOIN unternehmen u ON u.id = um.unternehmen_id LEFT JOIN roles r ON r.id = um.role_id"
      " WHERE um.user_id = ?1 AND u.deleted_at IS NULL",
      {caller.user_id});
  if (!companies) return companies.error();
  // For a company grant, both the id and the company id are the company id. Its permissions and
  // role are copied onto each current area of the company, so area checks honour company roles.
  for (const auto& r : companies->rows) {
    Grant g{text(r[0]), text(r[0]), permissions_of(r[1]), text(r[2])};
    auto ws = s.query("SELECT id FROM workspaces WHERE unternehmen_id = ?1 AND deleted_at IS NULL", {g.id});
    if (!ws) return ws.error();
    for (const auto& w : ws->rows) access.area_grants_.push_back({text(w[0]), g.id, g.permissions, g.role_key});
    access.company_grants_.push_back(std::move(g));
  }
  // The union collects members of the caller's areas, members of the caller's companies, and
  // company members of the companies that own the caller's areas. Placeholder 1 is bound twice.
  const db::Dialect& d = s.dialect();
  auto people =
      s.query("SELECT wm.user_id FROM workspace_members wm WHERE wm.status = 'active' AND " +
                  d.in_json_array("wm.workspace_id", d.placeholder(1)) +
                  " UNION SELECT um.user_id FROM unternehmen_mitglieder um WHERE " +
                  d.in_json_array("um.unternehmen_id", d.placeholder(2)) +
                  " UNION SELECT um.user_id FROM unternehmen_mitglieder um JOIN workspaces w ON w.unternehmen_id ="
                  " um.unternehmen_id WHERE " +
                  d.in_json_array("w.id", d.placeholder(1)),
              {access.id_list(access.area_grants_), access.id_list(access.company_grants_)});
  if (!people) return people.error();
  for (const auto& r : people->rows) access.co_members_.insert(text(r[0]));
  return access;
}

// Per scope: a Public table allows any read (nullopt) but no writes (empty set). An Internal table
// gives non-service callers an empty set. Operators get nullopt only when the operator flag is
// set.
std::optional<std::set<std::string>> Access::allowed_scope_ids(const Table& table, Action action) const {
  if (is_service()) return std::nullopt;
  const TableRule& rule = table.rule;
  std::set<std::string> ids;
  const bool signed_in = caller_.role == Caller::Role::Authenticated && !caller_.user_id.empty();
  switch (rule.scope) {
    case Scope::Public:
      if (action == Action::View) return std::nullopt;
      return ids;
    case Scope::Internal:
      return ids;
    case Scope::Operators:
      if (operator_) return std::nullopt;
      return ids;
    case Scope::User:
      if (signed_in) ids.insert(caller_.user_id);
      // Co-members widen only reads, and only for tables whose rule enables it.
      if (signed_in && rule.co_members_read && action == Action::View)
        ids.insert(co_members_.begin(), co_members_.end());
      return ids;
    case Scope::Workspace:
    case Scope::Company:
      break;
  }
  // Callers who are not signed in get nothing on workspace and company tables.
  if (!signed_in) return ids;
  // Without a module of its own, a table is read by every member and written by
  // those who may change the settings.
  std::string module = rule.module.empty() ? "settings" : rule.module;
  // On a table without a module, membership alone allows viewing; other actions need the
  // "settings" right.
  auto allowed = [&](const Json& perms) {
    if (rule.module.empty() && action == Action::View) return true;
    return permits(perms, module, action);
  };
  for (const Grant& g : area_grants_) {
    if (!allowed(g.permissions)) continue;
    // Example: a grant in area A1 of company C1 that allows the action adds A1 for a Workspace
    // table and C1 for a Company table. So a right in one area reaches the company's rows.
    if (rule.scope == Scope::Workspace) ids.insert(g.id);
    if (rule.scope == Scope::Company && !g.company_id.empty()) ids.insert(g.company_id);
  }
  if (rule.scope == Scope::Company)
    for (const Grant& g : company_grants_)
      if (allowed(g.permissions)) ids.insert(g.id);
  return ids;
}

bool Access::area_permits(std::string_view area_id, std::string_view module, Action action) const {
  if (is_service()) return true;
  for (const Grant& g : area_grants_) {
    if (g.id != area_id) continue;
    if (module.empty() && action == Action::View) return true;
    // This applies the same membership and "settings" fallback as allowed_scope_ids.
    if (permits(g.permissions, module.empty() ? std::string_view("settings") : module, action)) return true;
  }
  return false;
}

bool Access::company_permits(std::string_view company_id, std::string_view module, Action action) const {
  if (is_service()) return true;
  // Unlike area_permits, an empty module gets no fallback here and is passed to permits as it
  // stands.
  for (const Grant& g : company_grants_)
    if (g.id == company_id && permits(g.permissions, module, action)) return true;
  return false;
}

bool Access::is_area_owner(std::string_view area_id) const {
  if (is_service()) return true;
  // Company grants are copied into area_grants_ with their role key, so a company owner counts as
  // the owner of each of the company's areas.
  for (const Grant& g : area_grants_)
    if (g.id == area_id && g.role_key == "owner") return true;
  return false;
}

bool Access::is_company_owner(std::string_view company_id) const {
  if (is_service()) return true;
  for (const Grant& g : company_grants_)
    if (g.id == company_id && g.role_key == "owner") return true;
  return false;
}

namespace {

constexpr Action kAllActions[] = {Action::View, Action::Create, Action::Edit, Action::Delete, Action::Finalize};

// Full access: the key "*" (every module). "*" as an action means all actions of one module.
bool grants_everything(const Json& permissions) { return permissions.is_object() && permissions.contains("*"); }

// Every (module, action) of `permissions` passes `holds`.
template <typename Holds>
bool within(const Json& permissions, Holds holds) {
  if (!permissions.is_object()) return false;
  // Example: {"invoices":["*"]} expands to all five actions, and each one must pass `holds`. An
  // empty object, or modules whose list is not an array, pass trivially.
  for (const auto& [module, actions] : permissions.items()) {
    if (!actions.is_array()) continue;
    for (const Json& a : actions) {
      if (!a.is_string()) continue;
      for (Action action : kAllActions)
        if ((a == "*" || a == action_key(action)) && !holds(module, action)) return false;
    }
  }
  return true;
}

}  // namespace

bool Access::may_grant_in_area(std::string_view area_id, const Json& permissions) const {
  if (is_service()) return true;
  // Giving the "*" module needs ownership first. Each listed action is then still checked against
  // the granter's own rights.
  if (grants_everything(permissions) && !is_area_owner(area_id)) return false;
  return within(permissions, [&](const std::string& m, Action a) { return area_permits(area_id, m, a); });
}

bool Access::may_grant_in_company(std::string_view company_id, const Json& permissions) const {
  if (is_service()) return true;
  // Same rules as for an area, but checked against the company grants only.
  if (grants_everything(permissions) && !is_company_owner(company_id)) return false;
  return within(permissions, [&](const std::string& m, Action a) { return company_permits(company_id, m, a); });
}

}  // namespace velkor::rest
