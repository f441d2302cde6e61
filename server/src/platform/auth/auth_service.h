// /auth/v1: password and refresh-token grants, PKCE code exchange, the user record,
// sign-out, password recovery and e-mail change links, in the shapes the client
// library expects. Thread-safe; each call runs its own transactions.
#pragma once

#include <string>
#include <vector>

#include "platform/auth/accounts.h"
#include "platform/auth/mailer.h"
#include "platform/http/http_message.h"

namespace velkor::auth {

struct AuthServiceOptions {
  std::string public_url;                     // where mailed links point
  std::vector<std::string> redirect_origins;  // addresses a link may lead back to
};

class AuthService {
 public:
  AuthService(db::Database& database, const Accounts& accounts, Mailer& mailer, AuthServiceOptions options)
      : db_(database), accounts_(accounts), mailer_(mailer), options_(std::move(options)) {}

  // `path` is the part after "/auth/v1".
  http::HttpResponse handle(const http::HttpRequest& request, std::string_view path) const;

 private:
  http::HttpResponse token(const http::HttpRequest& request) const;
  http::HttpResponse user(const http::HttpRequest& request) const;
  http::HttpResponse logout(const http::HttpRequest& request) const;
  http::HttpResponse recover(const http::HttpRequest& request) const;
  http::HttpResponse verify_link(const http::HttpRequest& request) const;
  http::HttpResponse verify_post(const http::HttpRequest& request) const;

  struct Bearer {
    AuthUser user;
    std::string session_id;
  };
  // The signed-in person of a request, or a complete error answer.
  std::variant<Bearer, http::HttpResponse> bearer(const http::HttpRequest& request) const;
  std::string safe_redirect(std::string_view wanted) const;
  Status send_link_mail(const std::string& to, const std::string& kind, const std::string& link) const;

  db::Database& db_;
  const Accounts& accounts_;
  Mailer& mailer_;
  AuthServiceOptions options_;
};

// The error shape of the sign-in service: {"code", "error_code", "msg"} with the
// version header that tells the client to read "code".
http::HttpResponse auth_error(int status, std::string_view code, std::string_view message);

}  // namespace velkor::auth
