/*
 * Keeps user accounts, sessions, refresh tokens, one-time flow tokens and sign-in attempt counters
 * in SQL tables; the methods that touch them take a db::Session the caller opens, so they run
 * inside the caller's transaction. Secret tokens are random, handed back once and stored only as
 * an HMAC of the token under the installation's pepper; a presented token is found by hashing it
 * again. Access tokens are HS256 JWTs signed with the installation key and checked back by
 * verify_access_token. Times are ISO text from the injected clock.
 */
#include "platform/auth/accounts.h"

#include <algorithm>

#include "common/crypto.h"
#include "common/encoding.h"
#include "common/json_reader.h"
#include "common/timestamps.h"
#include "platform/auth/jwt.h"
#include "platform/auth/passwords.h"

namespace velkor::auth {
namespace {

// A database value counts as text only when it holds a string; NULL or a number gives nullopt.
std::optional<std::string> opt_text(const db::Value& v) {
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  return std::nullopt;
}

// NULL becomes the empty string.
std::string text(const db::Value& v) { return opt_text(v).value_or(""); }

// Integer columns as booleans: any nonzero integer is true, while NULL or text is false.
bool flag(const db::Value& v) {
  auto* n = std::get_if<int64_t>(&v);
  return n && *n != 0;
}

// Optional text as a bindable value, NULL when absent.
db::Value maybe(const std::optional<std::string>& s) { return s ? db::Value(*s) : db::Value(nullptr); }

// The order here fixes the row indexes read_user uses (0 is id, 6 banned, 10 updated_at); changing
// one means changing the other.
constexpr const char* kUserColumns =
    "id, email, password_hash, user_metadata, email_confirmed_at, pending_email, banned, installation_owner,"
    " last_sign_in_at, created_at, updated_at";

// where is pasted into the SQL as a column name, while the value is bound as ?1; both callers pass
// a fixed name. Only the first row is read, and no row gives an empty optional.
Result<std::optional<AuthUser>> read_user(db::Session& s, const std::string& where, const std::string& value) {
  auto r = s.query(std::string("SELECT ") + kUserColumns + " FROM auth_users WHERE " + where + " = ?1", {value});
  if (!r) return r.error();
  if (r->rows.empty()) return std::optional<AuthUser>();
  const auto& row = r->rows[0];
  AuthUser u;
  u.id = text(row[0]);
  u.email = text(row[1]);
  u.password_hash = text(row[2]);
  u.user_metadata = read_json_or_discarded(text(row[3]));
  // Unparsable or non-object metadata is replaced by {}, so callers can index it as an object.
  if (!u.user_metadata.is_object()) u.user_metadata = Json::object();
  u.email_confirmed_at = opt_text(row[4]);
  u.pending_email = opt_text(row[5]);
  u.banned = flag(row[6]);
  u.installation_owner = flag(row[7]);
  u.last_sign_in_at = opt_text(row[8]);
  u.created_at = text(row[9]);
  u.updated_at = text(row[10]);
  return std::optional<AuthUser>(std::move(u));
}

}  // namespace

// Lowercases byte by byte with std::tolower, then trims spaces, tabs, CR and LF at both ends;
// example: " AbC\n" gives "abc", and a string of only such characters gives "".
std::string normalize_email(std::string_view email) {
  std::string out;
  for (char c : email) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  size_t a = out.find_first_not_of(" \t\r\n");
  size_t b = out.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? "" : out.substr(a, b - a + 1);
}

std::string Accounts::now() const { return iso_timestamp(clock_.now()); }

// HMAC-SHA256 keyed with token_pepper, hex-encoded: the same token always gives the same hash,
// which is what every lookup relies on.
std::string Accounts::hash_token(std::string_view token) const {
  return hex_encode(hmac_sha256(keys_.token_pepper, token));
}

// 32 random bytes, base64url-encoded so the token fits in URLs and JSON.
std::string Accounts::new_token() { return base64url_encode(random_bytes(32)); }

Result<std::optional<AuthUser>> Accounts::user_by_email(db::Session& s, std::string_view email) const {
  // Lookups normalize the same way create_user stores, so case and surrounding whitespace do not
  // matter.
  return read_user(s, "email", normalize_email(email));
}

Result<std::optional<AuthUser>> Accounts::user_by_id(db::Session& s, std::string_view id) const {
  return read_user(s, "id", std::string(id));
}

Result<AuthUser> Accounts::create_user(db::Session& s, std::string_view email, std::string_view password,
                                       const std::string& full_name, bool installation_owner) const {
  std::string hash = hash_password(password);
  // hash_password reports failure by an empty string.
  if (hash.empty()) return make_error("XX000", "Das Passwort ließ sich nicht sichern.", "argon2id failed");
  AuthUser u;
  u.id = random_uuid();
  u.email = normalize_email(email);
  u.password_hash = hash;
  u.created_at = u.updated_at = now();
  // Accounts made here count as confirmed from the start.
  u.email_confirmed_at = u.created_at;
  u.installation_owner = installation_owner;
  if (!full_name.empty()) u.user_metadata["full_name"] = full_name;
  auto r = s.query(
      "INSERT INTO auth_users (id, email, password_hash, user_metadata, email_confirmed_at, installation_owner,"
      " created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7)",
      {u.id, u.email, u.password_hash, u.user_metadata.dump(), *u.email_confirmed_at,
       int64_t{installation_owner ? 1 : 0}, u.created_at});
  if (!r) {
    // A 23505 unique violation on this insert is reported as email_exists, keeping the database's
    // detail.
    if (r.error().code == "23505")
      return make_error("email_exists", "Für diese E-Mail-Adresse gibt es schon ein Konto.", r.error().detail);
    return r.error();
  }
  // Upsert: an existing profile with this id keeps its full_name when none is given, because
  // coalesce prefers the old value over NULL.
  auto p = s.query(
      "INSERT INTO profiles (id, email, full_name, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?4)"
      " ON CONFLICT (id) DO UPDATE SET email = excluded.email, full_name = coalesce(excluded.full_name, "
      "profiles.full_name)",
      {u.id, u.email, full_name.empty() ? db::Value(nullptr) : db::Value(full_name), u.created_at});
  if (!p) return p.error();
  return u;
}

// Writes only the editable fields: banned, installation_owner and created_at stay as stored, and
// updated_at becomes now. The profile's email is updated in the same step so the two stay equal.
Status Accounts::save_user(db::Session& s, const AuthUser& u) const {
  auto r = s.query(
      "UPDATE auth_users SET email = ?2, password_hash = ?3, user_metadata = ?4, email_confirmed_at = ?5,"
      " pending_email = ?6, last_sign_in_at = ?7, updated_at = ?8 WHERE id = ?1",
      {u.id, u.email, u.password_hash, u.user_metadata.dump(), maybe(u.email_confirmed_at), maybe(u.pending_email),
       maybe(u.last_sign_in_at), now()});
  if (!r) return r.error();
  auto p = s.query("UPDATE profiles SET email = ?2, updated_at = ?3 WHERE id = ?1", {u.id, u.email, now()});
  if (!p) return p.error();
  return ok_status();
}

Result<IssuedSession> Accounts::start_session(db::Session& s, const std::string& user_id, std::string_view user_agent,
                                              std::string_view origin) const {
  // The raw refresh token lives only in the returned value; the table receives its hash.
  IssuedSession out{random_uuid(), new_token()};
  std::string t = now();
  // user_agent and origin are cut to their first 300 bytes before storing.
  auto r = s.query(
      "INSERT INTO auth_sessions (id, user_id, user_agent, origin, created_at, last_seen_at) VALUES (?1, ?2, ?3, ?4, "
      "?5, ?5)",
      {out.session_id, user_id, std::string(user_agent.substr(0, 300)), std::string(origin.substr(0, 300)), t});
  if (!r) return r.error();
  auto k = s.query("INSERT INTO auth_refresh_tokens (token_hash, session_id, created_at) VALUES (?1, ?2, ?3)",
                   {hash_token(out.refresh_token), out.session_id, t});
  if (!k) return k.error();
  // Starting a session counts as a sign-in.
  auto u = s.query("UPDATE auth_users SET last_sign_in_at = ?2 WHERE id = ?1", {user_id, t});
  if (!u) return u.error();
  return out;
}

// Rotates a refresh token: the presented one is revoked and a new one is issued for the same
// session. Checks run in order: unknown token, then ended session, then reuse.
Result<RefreshedSession> Accounts::refresh(db::Session& s, std::string_view refresh_token) const {
  auto r = s.query(
      "SELECT t.session_id, t.revoked, x.user_id, x.ended_at FROM auth_refresh_tokens t"
      " JOIN auth_sessions x ON x.id = t.session_id WHERE t.token_hash = ?1",
      {hash_token(refresh_token)});
  if (!r) return r.error();
  if (r->rows.empty()) return make_error("refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
  const auto& row = r->rows[0];
  // The new token is drawn before the checks; it is stored only when rotation goes through.
  RefreshedSession out{text(row[2]), text(row[0]), new_token()};
  // A token of an ended session gives session_expired even if it was already used.
  if (opt_text(row[3])) return make_error("session_expired", "Session Expired");
  // Presenting a revoked token ends its whole session, so a later refresh with the newest token of
  // that session fails with session_expired.
  if (flag(row[1])) {
    // A stolen token and its rightful holder cannot both go on: end the session.
    auto e = s.query("UPDATE auth_sessions SET ended_at = ?2 WHERE id = ?1", {out.session_id, now()});
    if (!e) return e.error();
    return make_error("refresh_token_already_used", "Invalid Refresh Token: Already Used");
  }
  std::string t = now();
  // The old hash is revoked before its successor is inserted, both in the caller's transaction.
  auto rev = s.query("UPDATE auth_refresh_tokens SET revoked = 1 WHERE token_hash = ?1", {hash_token(refresh_token)});
  if (!rev) return rev.error();
  auto ins = s.query("INSERT INTO auth_refresh_tokens (token_hash, session_id, created_at) VALUES (?1, ?2, ?3)",
                     {hash_token(out.refresh_token), out.session_id, t});
  if (!ins) return ins.error();
  auto seen = s.query("UPDATE auth_sessions SET last_seen_at = ?2 WHERE id = ?1", {out.session_id, t});
  if (!seen) return seen.error();
  return out;
}

// Scope global ends every open session of the user, others all but current_session, any other
// value only current_session. Sessions already ended keep their end time; current_session is bound
// as ?2 even when the clause does not use it.
Status Accounts::end_sessions(db::Session& s, const std::string& user_id, const std::string& scope,
                              const std::string& current_session) const {
  std::string where = scope == "global"   ? "user_id = ?1"
                      : scope == "others" ? "user_id = ?1 AND id <> ?2"
                                          : "user_id = ?1 AND id = ?2";
  auto r = s.query("UPDATE auth_sessions SET ended_at = ?3 WHERE ended_at IS NULL AND " + where,
                   {user_id, current_session, now()});
  if (!r) return r.error();
  return ok_status();
}

Result<bool> Accounts::session_active(db::Session& s, std::string_view session_id) const {
  auto r = s.query("SELECT ended_at FROM auth_sessions WHERE id = ?1", {std::string(session_id)});
  if (!r) return r.error();
  // Active means the row exists and ended_at is NULL; an unknown id is inactive.
  return !r->rows.empty() && std::holds_alternative<std::nullptr_t>(r->rows[0][0]);
}

// exp is the issue time plus kAccessTokenSeconds; example: issued at second 1000 with a lifetime
// of 3600 gives exp 4600. The user's metadata is copied into the token as it stands.
std::string Accounts::access_token(const AuthUser& u, const std::string& session_id, const std::string& aal) const {
  auto now_s = std::chrono::duration_cast<std::chrono::seconds>(clock_.now().time_since_epoch()).count();
  Json claims = {{"aud", "authenticated"},
                 {"exp", now_s + kAccessTokenSeconds},
                 {"iat", now_s},
                 {"iss", "velkor"},
                 {"sub", u.id},
                 {"email", u.email},
                 {"role", "authenticated"},
                 {"aal", aal},
                 {"session_id", session_id},
                 {"is_anonymous", false},
                 {"amr", Json::array({{{"method", "password"}, {"timestamp", now_s}}})},
                 {"app_metadata", {{"provider", "email"}, {"providers", {"email"}}}},
                 {"user_metadata", u.user_metadata}};
  return sign_hs256(claims, keys_.jwt_secret);
}

Result<Json> Accounts::verify_access_token(std::string_view token) const {
  auto claims = verify_hs256(token, keys_.jwt_secret, clock_.now());
  // Verification errors with code PGRST303 keep their own code and message; every other failure
  // becomes a plain bad_jwt.
  if (!claims) return claims.error().code == "PGRST303" ? claims.error() : make_error("bad_jwt", "invalid JWT");
  // Tokens made with the installation's key by its own tools may lack audience and
  // session; tokens for another audience never pass.
  if ((claims->contains("aud") && claims->value("aud", "") != "authenticated") ||
      claims->value("role", "") != "authenticated" || !claims->contains("sub") || !(*claims)["sub"].is_string() ||
      (claims->contains("session_id") && !(*claims)["session_id"].is_string()))
    return make_error("bad_jwt", "invalid JWT: wrong audience or claims");
  return claims;
}

// The user as the sign-in API returns it; new_email appears only while an email change is pending,
// and identities is always empty.
Json Accounts::user_json(const AuthUser& u) const {
  Json j = {{"id", u.id},
            {"aud", "authenticated"},
            {"role", "authenticated"},
            {"email", u.email},
            {"email_confirmed_at", u.email_confirmed_at ? Json(*u.email_confirmed_at) : Json()},
            {"confirmed_at", u.email_confirmed_at ? Json(*u.email_confirmed_at) : Json()},
            {"last_sign_in_at", u.last_sign_in_at ? Json(*u.last_sign_in_at) : Json()},
            {"app_metadata", {{"provider", "email"}, {"providers", {"email"}}}},
            {"user_metadata", u.user_metadata},
            {"identities", Json::array()},
            {"created_at", u.created_at},
            {"updated_at", u.updated_at},
            {"is_anonymous", false}};
  if (u.pending_email) j["new_email"] = *u.pending_email;
  return j;
}

Json Accounts::session_json(const AuthUser& u, const IssuedSession& session) const {
  auto now_s = std::chrono::duration_cast<std::chrono::seconds>(clock_.now().time_since_epoch()).count();
  // The token gets access_token's default aal; expires_at comes from its own clock read, computed
  // the same way as exp inside the token.
  return {{"access_token", access_token(u, session.session_id)},
          {"token_type", "bearer"},
          {"expires_in", kAccessTokenSeconds},
          {"expires_at", now_s + kAccessTokenSeconds},
          {"refresh_token", session.refresh_token},
          {"user", user_json(u)}};
}

// Stores a one-time token of the given kind with its email, code challenge and redirect;
// expires_at is now plus valid_for, and only the raw token is returned.
Result<std::string> Accounts::create_flow_token(db::Session& s, std::string_view kind, const std::string& user_id,
                                                const FlowToken& d, std::chrono::seconds valid_for) const {
  std::string token = new_token();
  auto r = s.query(
      "INSERT INTO auth_flow_tokens (token_hash, kind, user_id, email, code_challenge, code_challenge_method,"
      " redirect_to, created_at, expires_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
      {hash_token(token), std::string(kind), user_id, maybe(d.email), maybe(d.code_challenge),
       maybe(d.code_challenge_method), maybe(d.redirect_to), now(), iso_timestamp(clock_.now() + valid_for)});
  if (!r) return r.error();
  return token;
}

Result<std::optional<FlowToken>> Accounts::consume_flow_token(db::Session& s, std::string_view kind,
                                                              std::string_view token) const {
  // One statement marks the token used, so two racing redemptions cannot both win.
  auto r = s.query(
      "UPDATE auth_flow_tokens SET used_at = ?3 WHERE token_hash = ?1 AND kind = ?2 AND used_at IS NULL"
      " AND expires_at > ?3 RETURNING user_id, email, code_challenge, code_challenge_method, redirect_to",
      {hash_token(token), std::string(kind), now()});
  if (!r) return r.error();
  // Unknown, used, expired and wrong-kind tokens all give an empty optional, with nothing to tell
  // them apart.
  if (r->rows.empty()) return std::optional<FlowToken>();
  const auto& row = r->rows[0];
  return std::optional<FlowToken>(
      FlowToken{text(row[0]), opt_text(row[1]), opt_text(row[2]), opt_text(row[3]), opt_text(row[4])});
}

// No row means no failures yet: the default AttemptState.
Result<AttemptState> Accounts::attempts(db::Session& s, const std::string& key) const {
  auto r = s.query("SELECT failures, first_failure_at, locked_until FROM auth_attempts WHERE key = ?1", {key});
  if (!r) return r.error();
  AttemptState st;
  if (r->rows.empty()) return st;
  const auto& row = r->rows[0];
  // Columns that are NULL or of another type leave the default in place.
  if (auto* n = std::get_if<int64_t>(&row[0])) st.failures = static_cast<int>(*n);
  if (auto t = opt_text(row[1])) st.first_failure = parse_timestamp(*t);
  if (auto t = opt_text(row[2])) st.locked_until = parse_timestamp(*t);
  return st;
}

// Upsert by key: the stored row is replaced whole, NULL times included.
Status Accounts::save_attempts(db::Session& s, const std::string& key, const AttemptState& st) const {
  auto r = s.query(
      "INSERT INTO auth_attempts (key, failures, first_failure_at, locked_until) VALUES (?1, ?2, ?3, ?4)"
      " ON CONFLICT (key) DO UPDATE SET failures = excluded.failures, first_failure_at = excluded.first_failure_at,"
      " locked_until = excluded.locked_until",
      {key, int64_t{st.failures}, st.first_failure ? db::Value(iso_timestamp(*st.first_failure)) : db::Value(nullptr),
       st.locked_until ? db::Value(iso_timestamp(*st.locked_until)) : db::Value(nullptr)});
  if (!r) return r.error();
  return ok_status();
}

// Deletes the counter, which attempts then reads as a fresh default state.
Status Accounts::clear_attempts(db::Session& s, const std::string& key) const {
  auto r = s.query("DELETE FROM auth_attempts WHERE key = ?1", {key});
  if (!r) return r.error();
  return ok_status();
}

}  // namespace velkor::auth
