// Password sign-in with the failed-attempt lockout per account and per network
// address, shared by every way in (the sign-in function and the token endpoint), so
// that no path bypasses the lockout. Thread-safe.
#pragma once

#include "platform/auth/accounts.h"

namespace velkor::auth {

struct SignInOutcome {
  enum class Kind { Ok, Invalid, Locked };
  Kind kind = Kind::Invalid;
  long long wait_seconds = 0;  // Locked only
  AuthUser user;               // Ok only
  IssuedSession session;       // Ok only
};

// Never tells unknown accounts from wrong passwords, in answer or in time.
// Errors only for database failures.
Result<SignInOutcome> sign_in_with_password(db::Database& database, const Accounts& accounts, std::string_view email,
                                            std::string_view password, const std::string& remote_address,
                                            std::string_view user_agent);

}  // namespace velkor::auth
