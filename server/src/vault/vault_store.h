// The vault's rows as the procedures and the lock guard read them: whether an account
// has or must have a vault, its policy under its areas' rules and the lock state of a
// sign-in. Each call runs on the caller's database session (its transaction).
// Thread-safe: no state of its own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/db/database.h"
#include "vault/lock_rules.h"

namespace velkor::vault {

// What an account's areas say about the vault (settings of every area the person works
// in, directly or through a company membership).
struct AccountRules {
  bool has_vault = false;
  bool required = false;  // by the installation or by an area
  AreaRule area_rule;
  Policy policy;  // the account's choice under the areas' rule
  std::optional<int> own_idle_s;
  std::optional<bool> own_on_pause;
};
Result<AccountRules> account_rules(db::Session& s, const std::string& user_id, bool installation_requires);

Result<OpenState> session_state(db::Session& s, const std::string& session_id);

// Is the sign-in's vault closed at `now`? True while the account has (or must have) a
// vault that this sign-in has not opened, or whose opening has run out.
Result<bool> closed_for(db::Session& s, const std::string& user_id, const std::string& session_id, TimePoint now,
                        bool installation_requires);

// Sets (`open`) or clears the lock state of one sign-in.
Status set_session_open(db::Session& s, const std::string& session_id, bool open, const std::string& now);

}  // namespace velkor::vault
