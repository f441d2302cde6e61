// Companies, areas, members, invitations and roles: who may do what is decided here.
// Managing people needs the settings right of the area (invite: create, change a
// role: edit, remove: delete) or, for company-wide access, of the company. Nobody
// gives a role with more rights than their own, changes their own role, or removes
// the owner or themselves; full access is the owners' alone to give.
#pragma once

#include <string>

#include "platform/auth/accounts.h"
#include "platform/auth/mailer.h"
#include "platform/rest/catalog.h"
#include "platform/rpc/registry.h"

namespace velkor::core {

struct MemberServices {
  const auth::Accounts& accounts;
  auth::Mailer& mailer;
  const std::string& public_url;
};

// The write rules of workspace_members and roles.
Status check_member_write(const rest::WriteCheck& w);
Status check_role_write(const rest::WriteCheck& w);

// The key of an own role: lower-cased, runs outside a–z and 0–9 become "_", edges
// trimmed, at most 40 characters, "rolle" when nothing is left.
std::string role_key(std::string_view name);

void register_members(rpc::Registry& registry, const MemberServices& services);

// The server function "einladung", action "senden".
rpc::FunctionAnswer send_invitation(const MemberServices& services, rpc::FunctionContext& ctx, const Json& body);

}  // namespace velkor::core
