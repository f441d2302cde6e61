// Operators run the installation: its owner, and accounts made operator on the command
// line. They see the account console and decide per account whether it may create
// companies and whether it is locked (no new companies, no new invitations or shares;
// signing in stays possible). The server checks every step; the page only shows them.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "platform/db/database.h"
#include "platform/rpc/registry.h"

namespace velkor::core {

// ist_betreiber, betreiber_konten, betreiber_name_setzen, betreiber_recht_setzen.
void register_operators(rpc::Registry& registry);

// 42501 "Das dürfen nur Betreiber dieses Velkors." unless the caller is an operator or
// the server's own tools.
Status require_operator(const rest::Access& access);

// Is the account locked by an operator? False for unknown ids.
Result<bool> account_locked(db::Session& s, const std::string& user_id);

// velkor-server betreiber --email ADRESSE [--entfernen]: makes an account operator or
// takes it back. Exit code 0 on success, 2 on bad use, 1 on failure.
int operator_command(const std::vector<std::string>& args, db::Database& database, std::ostream& out,
                     std::ostream& err);

}  // namespace velkor::core
