/*
 * Serves the sign-in endpoints under /auth/v1. handle picks a private handler by path and method;
 * each handler parses its JSON body, runs its database work inside a single db_.write or db_.read
 * callback through Accounts, and turns the outcome into ok_json or auth_error. Handlers that need
 * a signed-in person call bearer, which checks the access token and then confirms that its session
 * is active and its user exists. Recovery and e-mail change create one-time flow tokens, build
 * links on options_.public_url and mail them after the write returns; verify_link and verify_post
 * consume those tokens. Every redirect target passes through safe_redirect first.
 */
#include "platform/auth/auth_service.h"

#include "common/content_security_policy.h"
#include "common/crypto.h"
#include "common/encoding.h"
#include "common/json_reader.h"
#include "platform/auth/jwt.h"
#include "platform/auth/passwords.h"
#include "platform/auth/sign_in.h"

namespace velkor::auth {
namespace {

using http::HttpResponse;

// Mailed links last one hour, which matches the wording of the mails. PKCE codes that verify_link
// hands back last five minutes.
constexpr std::chrono::seconds kLinkValidity{3600};
constexpr std::chrono::seconds kCodeValidity{300};
// password_problem counts this in UTF-8 characters, not bytes.
constexpr size_t kMinPasswordLength = 11;

// Success responses carry the same version header that auth_error adds to errors.
HttpResponse ok_json(const Json& body, int status = 200) {
  HttpResponse r = http::json_response(status, body);
  r.headers.emplace_back("X-Supabase-Api-Version", "2024-01-01");
  return r;
}

// Returns the first parameter with this name. A missing parameter and an empty value both give "".
std::string query_value(const http::HttpRequest& req, std::string_view name) {
  for (const auto& [k, v] : req.query_params)
    if (k == name) return v;
  return {};
}

// Percent-encodes every byte except std::isalnum characters and -_.~, writing two upper-case hex
// digits. For example, '/' (0x2F) becomes "%2F" and a space becomes "%20".
std::string url_encode(std::string_view s) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// With 303, the browser follows the Location with GET whatever the original method was. no-store
// keeps locations that carry tokens or codes out of caches.
HttpResponse redirect(const std::string& location) {
  HttpResponse r;
  r.status = 303;
  r.headers.emplace_back("Location", location);
  r.headers.emplace_back("Cache-Control", "no-store");
  return r;
}

// Password rules the server enforces whatever the client checked.
std::optional<HttpResponse> password_problem(std::string_view password) {
  // The byte cap is checked before the character count, so an oversized password is never scanned.
  if (password.size() > kMaxPasswordBytes)
    return auth_error(422, "weak_password", "Password should be at most 1024 characters.");
  size_t chars = 0;
  // Counts UTF-8 characters by skipping continuation bytes (10xxxxxx). For example, "passwörter1"
  // is 12 bytes but 11 characters, so it passes; a 10-character ASCII password is refused.
  for (unsigned char c : password)
    if ((c & 0xC0) != 0x80) ++chars;
  if (chars < kMinPasswordLength) return auth_error(422, "weak_password", "Password should be at least 11 characters.");
  return std::nullopt;
}

// An empty body counts as {}. Unparseable JSON, or any value that is not an object, yields null,
// and all four callers answer null with 400 bad_json.
Json parse_body(const http::HttpRequest& req) {
  Json j = req.body.empty() ? Json::object() : read_json_or_discarded(req.body);
  return j.is_object() ? j : Json();
}

// A missing key and a non-string value both read as "", so later checks see an empty field instead
// of a type error.
std::string str(const Json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// The code appears under both "code" and "error_code".
HttpResponse auth_error(int status, std::string_view code, std::string_view message) {
  HttpResponse r = http::json_response(
      status, Json{{"code", std::string(code)}, {"error_code", std::string(code)}, {"msg", std::string(message)}});
  r.headers.emplace_back("X-Supabase-Api-Version", "2024-01-01");
  return r;
}

HttpResponse AuthService::handle(const http::HttpRequest& req, std::string_view path) const {
  // /settings and /signup answer to any method. The settings report sign-up as disabled, matching
  // the fixed refusal on /signup.
  if (path == "/settings")
    return ok_json({{"external", {{"email", true}}},
                    {"disable_signup", true},
                    {"mailer_autoconfirm", false},
                    {"phone_autoconfirm", false},
                    {"sms_provider", ""},
                    {"saml_enabled", false}});
  if (path == "/signup") return auth_error(422, "signup_disabled", "Signups not allowed for this instance");
  if (path == "/token" && req.method == "POST") return token(req);
  if (path == "/user" && (req.method == "GET" || req.method == "PUT")) return user(req);
  if (path == "/logout" && req.method == "POST") return logout(req);
  if (path == "/recover" && req.method == "POST") return recover(req);
  if (path == "/verify" && req.method == "GET") return verify_link(req);
  if (path == "/verify" && req.method == "POST") return verify_post(req);
  // Known paths with an unhandled method also fall through to this 404.
  return auth_error(404, "not_found", "Unbekannte Anmeldefunktion.");
}

HttpResponse AuthService::token(const http::HttpRequest& req) const {
  Json body = parse_body(req);
  // The body must be a JSON object even though grant_type is read from the query string.
  if (body.is_null()) return auth_error(400, "bad_json", "Die Anfrage ist kein gültiges JSON.");
  std::string grant = query_value(req, "grant_type");
  std::string agent(req.header("User-Agent").value_or(""));

  if (grant == "password") {
    // Unlike the other grants, this one passes the database itself rather than a session, and
    // sign_in_with_password returns the finished user and session.
    auto outcome =
        sign_in_with_password(db_, accounts_, str(body, "email"), str(body, "password"), req.remote_address, agent);
    if (!outcome) return auth_error(500, "unexpected_failure", outcome.error().message);
    // The wait time appears both in the message and in Retry-After.
    if (outcome->kind == SignInOutcome::Kind::Locked) {
      HttpResponse r = auth_error(
          429, "over_request_rate_limit",
          "Zu viele Fehlversuche. Bitte in " + std::to_string(outcome->wait_seconds) + " Sekunden erneut versuchen.");
      r.headers.emplace_back("Retry-After", std::to_string(outcome->wait_seconds));
      return r;
    }
    if (outcome->kind == SignInOutcome::Kind::Invalid)
      return auth_error(400, "invalid_credentials", "Invalid login credentials");
    return ok_json(accounts_.session_json(outcome->user, outcome->session));
  }

  // Both grants share one write callback. Refusals caused by the client are recorded in failed and
  // failure while the callback returns ok_status, so writes made so far commit. Errors returned
  // from the callback become a 400 carrying their code.
  if (grant == "refresh_token" || grant == "pkce") {
    Json answer;
    HttpResponse failure;
    bool failed = false;
    Status st = db_.write([&](db::Session& s) -> Status {
      std::string user_id;
      IssuedSession issued;
      if (grant == "refresh_token") {
        auto refreshed = accounts_.refresh(s, str(body, "refresh_token"));
        if (!refreshed) {
          failed = true;
          failure = auth_error(400, refreshed.error().code, refreshed.error().message);
          // A reuse ends the session: that must stick, so commit.
          return ok_status();
        }
        user_id = refreshed->user_id;
        issued = {refreshed->session_id, refreshed->refresh_token};
      } else {
        // The code is consumed before the verifier is checked. A mismatch then returns ok_status,
        // so a wrong verifier still uses the code up.
        auto code = accounts_.consume_flow_token(s, "pkce", str(body, "auth_code"));
        if (!code) return code.error();
        std::string verifier = str(body, "code_verifier");
        bool matches = false;
        if (*code && (*code)->code_challenge) {
          // Any method other than "plain", including the empty string that recover may store,
          // compares base64url(SHA-256(verifier)) with the challenge. A code stored without a
          // challenge never matches.
          std::string method = (*code)->code_challenge_method.value_or("s256");
          std::string expected = method == "plain" ? verifier : base64url_encode(sha256(verifier));
          matches = constant_time_equal(expected, *(*code)->code_challenge);
        }
        if (!*code || !matches) {
          failed = true;
          failure = auth_error(400, "flow_state_not_found", "invalid flow state, no valid flow state found");
          return ok_status();
        }
        user_id = (*code)->user_id;
        // The PKCE grant opens a fresh session with an empty origin. The refresh grant keeps the
        // session it rotated.
        auto started = accounts_.start_session(s, user_id, agent, "");
        if (!started) return started.error();
        issued = *started;
      }
      auto u = accounts_.user_by_id(s, user_id);
      if (!u) return u.error();
      if (!*u) return make_error("user_not_found", "User not found");
      answer = accounts_.session_json(**u, issued);
      return ok_status();
    });
    // st is checked before failed. This is safe because the failure paths return ok_status.
    if (!st) return auth_error(400, st.error().code, st.error().message);
    if (failed) return failure;
    return ok_json(answer);
  }
  return auth_error(400, "validation_failed", "unsupported_grant_type");
}

std::variant<AuthService::Bearer, HttpResponse> AuthService::bearer(const http::HttpRequest& req) const {
  auto header = req.header("Authorization");
  // Only the exact prefixes "Bearer " and "bearer " are accepted, followed by at least one
  // character. "Bearer" alone or "BEARER x" get a 401.
  if (!header || header->size() < 8 || (header->substr(0, 7) != "Bearer " && header->substr(0, 7) != "bearer "))
    return auth_error(401, "no_authorization", "This endpoint requires a valid Bearer token");
  auto claims = accounts_.verify_access_token(header->substr(7));
  if (!claims) {
    // Expiry keeps the bad_jwt code but gets its own message.
    if (claims.error().code == "PGRST303") return auth_error(401, "bad_jwt", "invalid JWT: token is expired");
    return auth_error(401, "bad_jwt", claims.error().message);
  }
  // Tokens without session_id pass verify_access_token but stop here. The anon and service keys,
  // which installation_keys signs with only iss and role, are examples.
  if (!claims->contains("session_id")) return auth_error(403, "session_not_found", "JWT has no session");
  Bearer b;
  b.session_id = (*claims)["session_id"].get<std::string>();
  std::optional<AuthUser> user;
  bool active = false;
  // Session state and user are read together in one read callback. A failed read is a 500.
  Status st = db_.read([&](db::Session& s) -> Status {
    auto a = accounts_.session_active(s, b.session_id);
    if (!a) return a.error();
    active = *a;
    auto u = accounts_.user_by_id(s, (*claims)["sub"].get<std::string>());
    if (!u) return u.error();
    user = *u;
    return ok_status();
  });
  if (!st) return auth_error(500, "unexpected_failure", st.error().message);
  // An ended session and a missing user both give 403 session_not_found, which logout treats as
  // already signed out.
  if (!active || !user)
    return auth_error(403, "session_not_found", "Session from session_id claim in JWT does not exist");
  b.user = *user;
  return b;
}

HttpResponse AuthService::user(const http::HttpRequest& req) const {
  auto who = bearer(req);
  if (auto* failure = std::get_if<HttpResponse>(&who)) return *failure;
  Bearer b = std::get<Bearer>(who);
  // GET returns the record as loaded. PUT applies password, data and email changes to a copy, u,
  // and saves it in one write.
  if (req.method == "GET") return ok_json(accounts_.user_json(b.user));

  Json body = parse_body(req);
  if (body.is_null()) return auth_error(400, "bad_json", "Die Anfrage ist kein gültiges JSON.");
  AuthUser u = b.user;
  std::optional<std::string> mail_to, mail_link;
  if (body.contains("password")) {
    std::string password = str(body, "password");
    if (auto problem = password_problem(password)) return *problem;
    // A new password equal to the current one is refused before any hashing.
    if (verify_password(password, u.password_hash))
      return auth_error(422, "same_password", "New password should be different from the old password.");
    u.password_hash = hash_password(password);
    // An empty hash is treated as a failed hashing step.
    if (u.password_hash.empty()) return auth_error(500, "unexpected_failure", "Das Passwort ließ sich nicht sichern.");
  }
  if (body.contains("data")) {
    if (!body["data"].is_object()) return auth_error(400, "validation_failed", "data must be an object");
    // merge_patch follows JSON Merge Patch: null values remove keys and nested objects merge. Keys
    // not named in data stay as they were.
    u.user_metadata.merge_patch(body["data"]);
  }
  if (body.contains("email")) {
    std::string email = normalize_email(str(body, "email"));
    // The address is only checked for an '@' and a length of at most 320 characters after
    // normalize_email.
    if (email.find('@') == std::string::npos || email.size() > 320)
      return auth_error(400, "validation_failed", "Unable to validate email address: invalid format");
    // A new address is not applied yet. It waits in pending_email until verify_link confirms it.
    // Sending the current address changes nothing and sends no mail.
    if (email != u.email) {
      u.pending_email = email;
      mail_to = email;
    }
  }
  std::string redirect_to = safe_redirect(query_value(req, "redirect_to"));
  HttpResponse failure;
  bool failed = false;
  Status st = db_.write([&](db::Session& s) -> Status {
    if (mail_to) {
      auto taken = accounts_.user_by_email(s, *mail_to);
      if (!taken) return taken.error();
      // Returning an error stops the callback before save_user, so nothing from this request is
      // saved. failed is checked first, so the client sees 422 rather than 500.
      if (*taken) {
        failed = true;
        failure = auth_error(422, "email_exists", "A user with this email address has already been registered");
        return make_error("rollback", "");
      }
      FlowToken data;
      data.email = *mail_to;
      data.redirect_to = redirect_to;
      auto token = accounts_.create_flow_token(s, "email_change", u.id, data, kLinkValidity);
      if (!token) return token.error();
      // The link leads to GET /verify, which verify_link handles, and redirect_to is
      // percent-encoded into it.
      mail_link = options_.public_url + "/auth/v1/verify?token=" + *token +
                  "&type=email_change&redirect_to=" + url_encode(redirect_to);
    }
    // save_user runs on every PUT, even one that changed nothing.
    return accounts_.save_user(s, u);
  });
  if (failed) return failure;
  if (!st) return auth_error(500, "unexpected_failure", st.error().message);
  // The mail goes out after the write has committed. If sending fails, the pending address and the
  // token stay stored and the client gets a 500.
  if (mail_to && mail_link) {
    if (auto sent = send_link_mail(*mail_to, "email_change", *mail_link); !sent)
      return auth_error(500, "email_send_failed", sent.error().message);
  }
  return ok_json(accounts_.user_json(u));
}

HttpResponse AuthService::logout(const http::HttpRequest& req) const {
  auto who = bearer(req);
  if (auto* failure = std::get_if<HttpResponse>(&who)) {
    // Signing out an already ended session is no error for the client.
    if (failure->status == 403) return HttpResponse{204, "", {}, ""};
    return *failure;
  }
  Bearer b = std::get<Bearer>(who);
  std::string scope = query_value(req, "scope");
  // With no scope, every session of the user ends.
  if (scope.empty()) scope = "global";
  if (scope != "global" && scope != "local" && scope != "others")
    return auth_error(400, "validation_failed", "scope must be global, local or others");
  // The session in the bearer token is the one "local" ends and "others" spares.
  Status st = db_.write([&](db::Session& s) { return accounts_.end_sessions(s, b.user.id, scope, b.session_id); });
  if (!st) return auth_error(500, "unexpected_failure", st.error().message);
  return HttpResponse{204, "", {}, ""};
}

HttpResponse AuthService::recover(const http::HttpRequest& req) const {
  Json body = parse_body(req);
  if (body.is_null()) return auth_error(400, "bad_json", "Die Anfrage ist kein gültiges JSON.");
  std::string email = normalize_email(str(body, "email"));
  if (email.find('@') == std::string::npos)
    return auth_error(400, "validation_failed", "Unable to validate email address: invalid format");
  std::string redirect_to = safe_redirect(query_value(req, "redirect_to"));
  std::optional<std::string> link;
  Status st = db_.write([&](db::Session& s) -> Status {
    auto u = accounts_.user_by_email(s, email);
    if (!u) return u.error();
    // An unknown address creates no token and sends no mail.
    if (!*u) return ok_status();
    FlowToken data;
    data.redirect_to = redirect_to;
    // A challenge is stored only when one is sent. Its method is stored as given, even when empty.
    if (!str(body, "code_challenge").empty()) {
      data.code_challenge = str(body, "code_challenge");
      data.code_challenge_method = str(body, "code_challenge_method");
    }
    auto token = accounts_.create_flow_token(s, "recovery", (*u)->id, data, kLinkValidity);
    if (!token) return token.error();
    link = options_.public_url + "/auth/v1/verify?token=" + *token +
           "&type=recovery&redirect_to=" + url_encode(redirect_to);
    return ok_status();
  });
  if (!st) return auth_error(500, "unexpected_failure", st.error().message);
  // Known or not, the answer is the same, so nobody learns which accounts exist.
  if (link) (void)send_link_mail(email, "recovery", *link);
  return ok_json(Json::object());
}

HttpResponse AuthService::verify_link(const http::HttpRequest& req) const {
  std::string type = query_value(req, "type");
  std::string token = query_value(req, "token");
  std::string fallback = safe_redirect(query_value(req, "redirect_to"));
  std::string location;
  Status st = db_.write([&](db::Session& s) -> Status {
    // Every type other than email_change looks for a recovery token, and the type is validated
    // only after that lookup. With an unknown type, a matching recovery token is consumed and the
    // error redirect follows.
    auto flow = accounts_.consume_flow_token(s, type == "email_change" ? "email_change" : "recovery", token);
    if (!flow) return flow.error();
    if (!*flow || (type != "recovery" && type != "email_change")) {
      // Errors go into the URL fragment, which the browser keeps to itself and does not send to
      // the target server.
      location = fallback + "#error=access_denied&error_code=otp_expired&error_description=" +
                 url_encode("Email link is invalid or has expired");
      return ok_status();
    }
    const FlowToken& f = **flow;
    // A redirect_to stored with the token takes priority over the one in this request's query.
    std::string target = f.redirect_to.value_or(fallback);
    auto u = accounts_.user_by_id(s, f.user_id);
    if (!u) return u.error();
    if (!*u) return make_error("user_not_found", "User not found");
    AuthUser user = **u;
    if (type == "email_change") {
      // The change applies only while pending_email still equals the token's address. A later PUT
      // with a different address makes earlier links fail.
      if (!f.email || user.pending_email != f.email) {
        location = target + "#error=access_denied&error_code=otp_expired&error_description=" +
                   url_encode("Email link is invalid or has expired");
        return ok_status();
      }
      user.email = *f.email;
      user.pending_email.reset();
      if (auto saved = accounts_.save_user(s, user); !saved) return saved;
      location = target + "#message=" + url_encode("Die neue E-Mail-Adresse ist bestätigt.") + "&type=email_change";
      return ok_status();
    }
    // A recovery started with a challenge gets back a code instead of tokens, and the code is
    // redeemed through the pkce grant.
    if (f.code_challenge) {
      // PKCE: hand back a short-lived code that only the browser holding the verifier can redeem.
      FlowToken code;
      code.code_challenge = f.code_challenge;
      code.code_challenge_method = f.code_challenge_method;
      auto c = accounts_.create_flow_token(s, "pkce", user.id, code, kCodeValidity);
      if (!c) return c.error();
      // A target without '?' gets "?code=", and a target that already has a query gets "&code=".
      location = target + (target.find('?') == std::string::npos ? "?" : "&") + "code=" + *c;
      return ok_status();
    }
    // Without a challenge, the new session's tokens travel in the fragment, with expires_in set to
    // kAccessTokenSeconds.
    auto session = accounts_.start_session(s, user.id, req.header("User-Agent").value_or(""), "");
    if (!session) return session.error();
    Json j = accounts_.session_json(user, *session);
    location = target + "#access_token=" + j["access_token"].get<std::string>() +
               "&expires_at=" + std::to_string(j["expires_at"].get<long long>()) +
               "&expires_in=" + std::to_string(kAccessTokenSeconds) + "&refresh_token=" + session->refresh_token +
               "&token_type=bearer&type=recovery";
    return ok_status();
  });
  if (!st) return auth_error(500, "unexpected_failure", st.error().message);
  return redirect(location);
}

HttpResponse AuthService::verify_post(const http::HttpRequest& req) const {
  Json body = parse_body(req);
  if (body.is_null()) return auth_error(400, "bad_json", "Die Anfrage ist kein gültiges JSON.");
  // Only recovery tokens are accepted here. token_hash takes priority over token when both are
  // sent.
  if (str(body, "type") != "recovery") return auth_error(400, "validation_failed", "Nur Wiederherstellungslinks.");
  Json answer;
  bool invalid = false;
  Status st = db_.write([&](db::Session& s) -> Status {
    std::string token = str(body, "token_hash").empty() ? str(body, "token") : str(body, "token_hash");
    auto flow = accounts_.consume_flow_token(s, "recovery", token);
    if (!flow) return flow.error();
    // Tokens carrying a challenge are refused here. They are still consumed, because the callback
    // returns ok_status.
    if (!*flow || (*flow)->code_challenge) {
      invalid = true;
      return ok_status();
    }
    auto u = accounts_.user_by_id(s, (*flow)->user_id);
    if (!u) return u.error();
    if (!*u) return make_error("user_not_found", "User not found");
    auto session = accounts_.start_session(s, (*u)->id, req.header("User-Agent").value_or(""), "");
    if (!session) return session.error();
    answer = accounts_.session_json(**u, *session);
    return ok_status();
  });
  if (!st) return auth_error(500, "unexpected_failure", st.error().message);
  if (invalid) return auth_error(403, "otp_expired", "Email link is invalid or has expired");
  return ok_json(answer);
}

std::string AuthService::safe_redirect(std::string_view wanted) const {
  // Only absolute addresses (containing "://") whose origin equals that of a configured
  // redirect_origins entry come back unchanged. Relative paths, empty input and other origins all
  // give public_url.
  std::string o = wanted.find("://") == std::string_view::npos ? std::string() : origin_of(wanted);
  if (!o.empty())
    for (const auto& allowed : options_.redirect_origins)
      if (origin_of(allowed) == o) return std::string(wanted);
  return options_.public_url;
}

// Any kind other than "recovery" gets the e-mail change text. The link is inserted raw into the
// text part and through markup_escape into the HTML part.
Status AuthService::send_link_mail(const std::string& to, const std::string& kind, const std::string& link) const {
  Mail m;
  m.to = to;
  if (kind == "recovery") {
    m.subject = "Passwort zurücksetzen";
    m.text =
        "Hallo,\n\nfür dein Velkor-Konto wurde ein neues Passwort angefordert. Über diesen Link legst du es fest "
        "(er gilt eine Stunde und nur einmal):\n\n" +
        link + "\n\nWenn du das nicht warst, ignoriere diese Mail einfach – dein Passwort bleibt, wie es ist.\n";
    m.html =
        "<p>Hallo,</p><p>für dein Velkor-Konto wurde ein neues Passwort angefordert. Über diesen Link legst du es "
        "fest (er gilt eine Stunde und nur einmal):</p><p><a href=\"" +
        markup_escape(link) +
        "\">Neues Passwort festlegen</a></p><p>Wenn du das nicht warst, ignoriere diese Mail einfach – dein "
        "Passwort bleibt, wie es ist.</p>";
  } else {
    m.subject = "Neue E-Mail-Adresse bestätigen";
    m.text =
        "Hallo,\n\nbitte bestätige, dass dein Velkor-Konto künftig diese Adresse nutzen soll (der Link gilt eine "
        "Stunde):\n\n" +
        link + "\n\nBis dahin bleibt die bisherige Adresse gültig.\n";
    m.html =
        "<p>Hallo,</p><p>bitte bestätige, dass dein Velkor-Konto künftig diese Adresse nutzen soll (der Link gilt "
        "eine Stunde):</p><p><a href=\"" +
        markup_escape(link) + "\">Adresse bestätigen</a></p><p>Bis dahin bleibt die bisherige Adresse gültig.</p>";
  }
  return mailer_.send(m);
}

}  // namespace velkor::auth
