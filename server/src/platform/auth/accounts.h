// Accounts, sessions, refresh tokens, one-time links and failed attempts of the
// sign-in service, over one database session each call (the caller holds the
// transaction). Thread-safe: no state beyond the keys and the clock.
#pragma once

#include <optional>
#include <string>

#include "common/clock.h"
#include "common/json_fields.h"
#include "platform/auth/installation_keys.h"
#include "platform/auth/lockout.h"
#include "platform/db/database.h"

namespace velkor::auth {

inline constexpr int kAccessTokenSeconds = 3600;

struct AuthUser {
  std::string id;
  std::string email;
  std::string password_hash;
  Json user_metadata = Json::object();
  std::optional<std::string> email_confirmed_at;
  std::optional<std::string> pending_email;
  bool banned = false;
  bool installation_owner = false;
  std::optional<std::string> last_sign_in_at;
  std::string created_at;
  std::string updated_at;
};

struct IssuedSession {
  std::string session_id;
  std::string refresh_token;
};

struct RefreshedSession {
  std::string user_id;
  std::string session_id;
  std::string refresh_token;
};

struct FlowToken {
  std::string user_id;
  std::optional<std::string> email;
  std::optional<std::string> code_challenge;
  std::optional<std::string> code_challenge_method;
  std::optional<std::string> redirect_to;
};

// Lower-cased, trimmed e-mail address.
std::string normalize_email(std::string_view email);

class Accounts {
 public:
  Accounts(const InstallationKeys& keys, const Clock& clock) : keys_(keys), clock_(clock) {}

  std::string now() const;
  std::string hash_token(std::string_view token) const;
  static std::string new_token();  // 32 random bytes, base64url

  Result<std::optional<AuthUser>> user_by_email(db::Session& s, std::string_view email) const;
  Result<std::optional<AuthUser>> user_by_id(db::Session& s, std::string_view id) const;
  // Creates the account (e-mail confirmed) and its profile row.
  Result<AuthUser> create_user(db::Session& s, std::string_view email, std::string_view password,
                               const std::string& full_name, bool installation_owner) const;
  Status save_user(db::Session& s, const AuthUser& user) const;

  Result<IssuedSession> start_session(db::Session& s, const std::string& user_id, std::string_view user_agent,
                                      std::string_view origin) const;
  // Rotates a refresh token. A token used a second time ends its session
  // ("refresh_token_already_used"); unknown tokens give "refresh_token_not_found".
  Result<RefreshedSession> refresh(db::Session& s, std::string_view refresh_token) const;
  // scope: "local" (this session), "global" (all of the user), "others" (all but this).
  Status end_sessions(db::Session& s, const std::string& user_id, const std::string& scope,
                      const std::string& current_session) const;
  Result<bool> session_active(db::Session& s, std::string_view session_id) const;

  std::string access_token(const AuthUser& user, const std::string& session_id, const std::string& aal = "aal1") const;
  // Claims of a person's access token: signature, expiry and audience checked (a
  // token without "aud" or "session_id" passes: only the key holder can make one).
  // Errors "bad_jwt" (malformed, forged, wrong audience) and "PGRST303" (expired).
  Result<Json> verify_access_token(std::string_view token) const;
  Json user_json(const AuthUser& user) const;
  Json session_json(const AuthUser& user, const IssuedSession& session) const;

  Result<std::string> create_flow_token(db::Session& s, std::string_view kind, const std::string& user_id,
                                        const FlowToken& data, std::chrono::seconds valid_for) const;
  // Takes a token once: nullopt when unknown, used, expired or of another kind.
  Result<std::optional<FlowToken>> consume_flow_token(db::Session& s, std::string_view kind,
                                                      std::string_view token) const;

  Result<AttemptState> attempts(db::Session& s, const std::string& key) const;
  Status save_attempts(db::Session& s, const std::string& key, const AttemptState& state) const;
  Status clear_attempts(db::Session& s, const std::string& key) const;

  const Clock& clock() const { return clock_; }

 private:
  const InstallationKeys& keys_;
  const Clock& clock_;
};

}  // namespace velkor::auth
