// Who is asking and what they may reach. A Caller comes from the request's tokens;
// Access is read from the memberships once per request and answers, per table and
// action, which areas or companies are allowed. The server alone decides rights.
// Plain values; each request owns its own.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "common/json_fields.h"
#include "platform/db/database.h"
#include "platform/rest/catalog.h"

namespace velkor::rest {

struct Caller {
  enum class Role { Anon, Authenticated, Service };
  Role role = Role::Anon;
  std::string user_id;  // the token's `sub` when signed in
  std::string session_id;
  std::string aal;
  std::chrono::system_clock::time_point at{};  // when the request came, by the server's clock
};

// The vault's lock in front of protected data: while a sign-in's vault is closed, tables
// bound to a module, every procedure and function but the open ones, the document files
// and live feeds of such tables are refused. The vault installs the guard once at start,
// before serving; without one nothing is locked. Thread-safe once installed.
struct LockGuard {
  // Is this sign-in's vault closed at `now`? Asked for signed-in callers with a session.
  std::function<Result<bool>(db::Session&, const Caller&, std::chrono::system_clock::time_point now)> closed;
  // Procedures and functions that the frame and the lock screen need.
  std::set<std::string, std::less<>> open_calls;
};
void install_lock_guard(LockGuard guard);
// The refusal of locked data: 42501 "tresor_zwang: Der Tresor ist zu.".
Error vault_locked_error();
// Is the caller's vault closed at `now`? False without a guard or a signed-in session.
Result<bool> vault_closed(db::Session& session, const Caller& caller, std::chrono::system_clock::time_point now);

enum class Action { View, Create, Edit, Delete, Finalize };

// Does a role's `permissions` object ({"module": ["view", …]}, "*" for all) allow this?
bool permits(const Json& permissions, std::string_view module, Action action);

class Access {
 public:
  // Reads the caller's active area and company memberships with their roles.
  static Result<Access> load(db::Session& session, const Caller& caller);

  const Caller& caller() const { return caller_; }
  bool is_service() const { return caller_.role == Caller::Role::Service; }
  // Does the caller run this installation: its owner or an account made operator?
  bool is_operator() const { return operator_; }

  // The vault's lock, read once at load: closed for this sign-in at the request's time.
  bool vault_locked() const { return vault_locked_; }
  // vault_locked_error() when the lock is closed and the table is bound to a module.
  Status vault_check(const Table& table) const;
  // The same for a procedure or server function by name: all but the guard's open calls.
  Status vault_check_call(std::string_view name) const;

  // The ids (areas, companies or the user) whose rows of `table` the caller may touch
  // with `action`. nullopt means "no restriction" (the service role, public reads).
  // An empty set means nothing at all.
  std::optional<std::set<std::string>> allowed_scope_ids(const Table& table, Action action) const;

  // May the caller act in this area with this module? An empty module asks for plain
  // membership when viewing and for the settings right otherwise. The service role may.
  bool area_permits(std::string_view area_id, std::string_view module, Action action) const;
  // The same through a company membership only (rights over the whole company).
  bool company_permits(std::string_view company_id, std::string_view module, Action action) const;
  // Does the caller hold the owner role in this area (directly or through its company),
  // or in the company itself?
  bool is_area_owner(std::string_view area_id) const;
  bool is_company_owner(std::string_view company_id) const;
  // Is every right of `permissions` one the caller holds in the area (or, for
  // company_id, through the company)? Full access ("*") is the owners' alone to give.
  bool may_grant_in_area(std::string_view area_id, const Json& permissions) const;
  bool may_grant_in_company(std::string_view company_id, const Json& permissions) const;

 private:
  struct Grant {
    std::string id;          // area or company id
    std::string company_id;  // for areas: their company
    Json permissions;
    std::string role_key;
  };
  static std::string id_list(const std::vector<Grant>& grants);

  Caller caller_;
  bool vault_locked_ = false;
  bool operator_ = false;
  std::vector<Grant> area_grants_;
  std::vector<Grant> company_grants_;
  std::set<std::string> co_members_;  // users sharing an area or a company with the caller
};

}  // namespace velkor::rest
