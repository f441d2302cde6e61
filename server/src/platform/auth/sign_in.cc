/*
 * Signs in with a password in three steps. A read transaction loads both lockout states and the
 * user. The Argon2 check then runs with no transaction open. A write transaction then either
 * records the failure under the account and address keys, or clears the account's failures and
 * starts a session. An active lock on either key returns Locked before any password is checked.
 */
#include "platform/auth/sign_in.h"

#include "platform/auth/passwords.h"

namespace velkor::auth {

Result<SignInOutcome> sign_in_with_password(db::Database& database, const Accounts& accounts, std::string_view email,
                                            std::string_view password, const std::string& remote_address,
                                            std::string_view user_agent) {
  // The prefixes keep account counters and address counters apart in the same store.
  const std::string account_key = "konto:" + normalize_email(email);
  const std::string address_key = "adresse:" + remote_address;
  const auto now = accounts.clock().now();
  SignInOutcome out;
  std::optional<AuthUser> user;
  Status st = database.read([&](db::Session& s) -> Status {
    auto a = accounts.attempts(s, account_key);
    if (!a) return a.error();
    auto b = accounts.attempts(s, address_key);
    if (!b) return b.error();
    // The longer of the two waits decides.
    out.wait_seconds = std::max(wait_seconds(*a, now), wait_seconds(*b, now));
    auto u = accounts.user_by_email(s, email);
    if (!u) return u.error();
    user = *u;
    return ok_status();
  });
  if (!st) return st.error();
  if (out.wait_seconds > 0) {
    out.kind = SignInOutcome::Kind::Locked;
    return out;
  }
  // The expensive check runs outside any transaction, so the writer never waits on it.
  bool valid = password.size() <= kMaxPasswordBytes && user && verify_password(password, user->password_hash);
  // A missing user still spends one verification, on the password cut to kMaxPasswordBytes, so its
  // timing matches a wrong password.
  if (!user) spend_verification_time(password.substr(0, kMaxPasswordBytes));

  st = database.write([&](db::Session& s) -> Status {
    // Both states are read again inside the write transaction, so failures recorded by concurrent
    // sign-ins since the read step are counted too.
    if (!valid) {
      long long wait = 0;
      for (const auto& [key, policy] :
           {std::pair{account_key, kAccountPolicy}, std::pair{address_key, kAddressPolicy}}) {
        auto state = accounts.attempts(s, key);
        if (!state) return state.error();
        AttemptState next = record_failure(*state, now, policy);
        if (auto saved = accounts.save_attempts(s, key, next); !saved) return saved;
        wait = std::max(wait, wait_seconds(next, now));
      }
      // Locked is reported when this very failure started a lock, as the fifth failure on one
      // account does.
      out.kind = wait > 0 ? SignInOutcome::Kind::Locked : SignInOutcome::Kind::Invalid;
      out.wait_seconds = wait;
      return ok_status();
    }
    // Only the account counter is cleared; the address counter keeps its failures.
    if (auto cleared = accounts.clear_attempts(s, account_key); !cleared) return cleared;
    auto session = accounts.start_session(s, user->id, user_agent, "");
    if (!session) return session.error();
    // The user is read again after the session starts. If that finds no user, the copy from the
    // read step is returned.
    auto fresh = accounts.user_by_id(s, user->id);
    if (!fresh) return fresh.error();
    out.kind = SignInOutcome::Kind::Ok;
    out.user = fresh->value_or(*user);
    out.session = *session;
    return ok_status();
  });
  if (!st) return st.error();
  return out;
}

}  // namespace velkor::auth
