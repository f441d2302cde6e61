// The vault's procedures (tresor_*, sitzungspolitik, sitzungspolitik_setzen) and the
// lock guard that makes a closed vault refuse protected data on every route. The page
// does all vault cryptography; the server keeps salts, KDF parameters, wrapped keys and
// verifiers and the lock state of each sign-in. Register once at start.
#pragma once

#include "platform/auth/accounts.h"
#include "platform/rpc/registry.h"
#include "platform/settings/settings.h"

namespace velkor::vault {

struct VaultServices {
  const auth::Accounts& accounts;      // the sign-in's lockout and the account password
  bool installation_requires = false;  // setting tresor = pflicht
};

// Registers the procedures and installs the lock guard (rest::install_lock_guard).
void register_procedures(rpc::Registry& registry, const VaultServices& services);

}  // namespace velkor::vault
