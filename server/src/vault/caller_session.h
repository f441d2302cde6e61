// The signed-in caller of a vault procedure: the account and this sign-in. Internal to
// the vault's procedures.
#pragma once

#include <string>

#include "platform/rpc/registry.h"

namespace velkor::vault {

struct SignIn {
  std::string user_id;
  std::string session_id;  // empty for a token without a sign-in behind it
};

// Error 42501 "Bitte zuerst anmelden." without a signed-in person.
Result<SignIn> sign_in_of(const rpc::CallContext& ctx);

}  // namespace velkor::vault
