/*
 * Turns the call's access into the signed-in account and sign-in, and refuses anyone not
 * authenticated with a user id.
 */
#include "vault/caller_session.h"

namespace velkor::vault {

Result<SignIn> sign_in_of(const rpc::CallContext& ctx) {
  const rest::Caller& caller = ctx.access.caller();
  if (caller.role != rest::Caller::Role::Authenticated || caller.user_id.empty())
    return make_error("42501", "Bitte zuerst anmelden.");
  return SignIn{caller.user_id, caller.session_id};
}

}  // namespace velkor::vault
