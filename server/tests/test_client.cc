/*
 * Sends raw HTTP/1.1 requests to a server on the loopback address and splits the reply into
 * status, lower-cased headers and body, undoing chunked transfer encoding. TestServer builds
 * Settings for a fresh temporary directory (plus its own PostgreSQL database when
 * VELKOR_TEST_POSTGRES is set), lets the caller adjust them, and starts an instance on port 0,
 * reading the real port back through port(). The helpers rpc, insert and patch all go through
 * call, which adds the anon key and, for a non-empty user id, a token from token_for, then hands
 * the request to http_request. The destructor stops the HTTP server and waits for it before
 * releasing the instance and deleting the directory.
 */
#include "server/tests/test_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/auth/jwt.h"
#include "platform/db/postgres_database.h"
#include "subsystems.h"

namespace velkor::testing {

Reply http_request(uint16_t port, const std::string& method, const std::string& target,
                   const std::vector<std::pair<std::string, std::string>>& headers, const std::string& body) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    throw std::runtime_error("connect failed");
  }
  // Connection: close makes the server end the connection after its reply, and the read loop below
  // takes the closed connection as the end of the reply.
  std::string req = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  for (const auto& [k, v] : headers) req += k + ": " + v + "\r\n";
  // POST and PATCH always carry a Content-Length, even 0, so the server knows there is no body to
  // wait for; other methods get one only when a body is given.
  if (!body.empty() || method == "POST" || method == "PATCH")
    req += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  req += "\r\n" + body;
  // send may write only part of the buffer, so the loop resumes at the first unsent byte; a failed
  // send just ends the loop and whatever reply arrives is still read.
  for (size_t sent = 0; sent < req.size();) {
    // With MSG_NOSIGNAL a peer that has closed makes send return an error instead of raising
    // SIGPIPE, which would end the test process.
    ssize_t n = ::send(fd, req.data() + sent, req.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  std::string raw;
  char buf[65536];
  for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) raw.append(buf, static_cast<size_t>(n));
  ::close(fd);

  Reply r;
  size_t head_end = raw.find("\r\n\r\n");
  // A reply without the blank line that ends the head comes back as status 0 with no headers and
  // an empty body.
  if (head_end == std::string::npos) return r;
  std::string head = raw.substr(0, head_end);
  // The status code sits at a fixed offset: in "HTTP/1.1 201 Created", characters 9 to 11 are
  // "201".
  r.status = std::atoi(head.substr(9, 3).c_str());
  // Starts at the end of the status line; each pass takes the text up to the next CRLF, and the
  // last header runs to the end of the head because next is npos there.
  size_t pos = head.find("\r\n");
  while (pos != std::string::npos && pos < head.size()) {
    size_t next = head.find("\r\n", pos + 2);
    std::string line = head.substr(pos + 2, next == std::string::npos ? std::string::npos : next - pos - 2);
    if (size_t colon = line.find(':'); colon != std::string::npos) {
      std::string name = line.substr(0, colon);
      // Names are lower-cased so lookups such as "transfer-encoding" match any casing the server
      // uses; a repeated header keeps only its last value.
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      std::string value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      r.headers[name] = value;
    }
    pos = next;
  }
  r.body = raw.substr(head_end + 4);
  // Looking the header up with [] also adds an empty entry when the server sent none.
  if (r.headers["transfer-encoding"] == "chunked") {
    std::string decoded;
    size_t p = 0;
    // Example: "5\r\nhello\r\n0\r\n\r\n" reads size 5, appends "hello", skips past the data and
    // its CRLF to "0", and the zero size ends decoding. strtoul stops at the first non-hex
    // character, so a size line "5;x" also reads as 5.
    while (p < r.body.size()) {
      size_t eol = r.body.find("\r\n", p);
      size_t len = std::strtoul(r.body.substr(p, eol - p).c_str(), nullptr, 16);
      if (len == 0) break;
      decoded += r.body.substr(eol + 2, len);
      p = eol + 2 + len + 2;
    }
    r.body = decoded;
  }
  return r;
}

TestServer::TestServer(const std::function<void(Settings&)>& adjust) {
  char tmpl[] = "/tmp/velkor-test-XXXXXX";
  // mkdtemp fills the six X in place with unique characters and creates the directory; dir_ copies
  // the path before tmpl goes out of scope.
  dir_ = ::mkdtemp(tmpl);
  Settings s;
  s.data_dir = dir_;
  s.database = dir_ + "/velkor.db";
  // With a test cluster named, every server gets an empty PostgreSQL database of its own.
  if (const char* server = std::getenv("VELKOR_TEST_POSTGRES"); server && *server) {
    std::string name = "velkor_api_" + std::filesystem::path(dir_).filename().string();
    // Example: the directory velkor-test-Ab3x9Z gives velkor_api_velkor_test_ab3x9z, as every
    // character that is not a letter or digit becomes an underscore and letters are lower-cased.
    for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '_';
    auto url = db::create_postgres_database(server, name);
    if (!url) throw std::runtime_error(url.error().message + " " + url.error().detail);
    s.database_url = *url;
  }
  s.port = 0;
  s.public_url = "http://127.0.0.1";
  s.allowed_origins = {"http://app.test"};
  s.unternehmen_anlegen = "alle";
  // adjust runs after all defaults are set, so it can override any of them.
  if (adjust) adjust(s);
  // The third argument receives log output; this callback drops every message.
  auto inst = app::start_instance(s, all_subsystems(), [](std::string_view) {});
  if (!inst) throw std::runtime_error(inst.error().message + " " + inst.error().detail);
  instance_ = std::move(inst).value();
}

TestServer::~TestServer() {
  // The HTTP server is stopped and drained before the instance is destroyed, so no request still
  // runs against it; the directory goes last, and errors are kept in ec so the destructor does not
  // throw.
  instance_->http->stop();
  instance_->http->wait();
  instance_.reset();
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

void TestServer::sql(const std::string& text) const {
  // The statement runs in a write session; any query error becomes a runtime_error carrying the
  // message and the statement text.
  auto st = instance_->database->write([&](db::Session& s) -> Status {
    auto r = s.query(text);
    if (!r) return r.error();
    return ok_status();
  });
  if (!st) throw std::runtime_error("SQL der Testvorbereitung: " + st.error().message + " — " + text);
}

void TestServer::add_member(const std::string& user, const std::string& area, const std::string& role,
                            const std::string& tag) const {
  sql("INSERT INTO profiles (id, email, ui_prefs, created_at, updated_at) VALUES ('" + user + "', '" + tag +
      "@example.org', '{}', 'x', 'x')");
  sql("INSERT INTO workspace_members (id, workspace_id, user_id, role_id, status, created_at) VALUES ('" + tag +
      "', '" + area + "', '" + user + "', '" + role + "', 'active', 'x')");
}

Reply TestServer::rpc(const std::string& user, const std::string& name, const Json& body) const {
  return call("POST", "/rest/v1/rpc/" + name, user, body.dump());
}

Reply TestServer::insert(const std::string& user, const std::string& table, const Json& row) const {
  return call("POST", "/rest/v1/" + table, user, row.dump(), {{"Prefer", "return=representation"}});
}

Reply TestServer::patch(const std::string& user, const std::string& table, const std::string& id,
                        const Json& values) const {
  // Targets one row by its id: table contacts with id c1 gives /rest/v1/contacts?id=eq.c1.
  return call("PATCH", "/rest/v1/" + table + "?id=eq." + id, user, values.dump(),
              {{"Prefer", "return=representation"}});
}

std::string TestServer::token_for(const std::string& user_id) const {
  // Valid for an hour by the server's own clock, which a test may have fixed.
  auto exp =
      std::chrono::duration_cast<std::chrono::seconds>(instance_->clock().now().time_since_epoch()).count() + 3600;
  // Signed with the instance's own JWT secret, so the running server accepts it; the token names
  // the user but carries no session id.
  return auth::sign_hs256(Json{{"sub", user_id}, {"role", "authenticated"}, {"exp", exp}, {"aal", "aal1"}},
                          instance_->keys.jwt_secret);
}

Reply TestServer::call(const std::string& method, const std::string& target, const std::string& user_id,
                       const std::string& body, std::vector<std::pair<std::string, std::string>> headers) const {
  // The anon key is always sent; Authorization only for a non-empty user id, so an empty id makes
  // an anonymous request, and Content-Type only with a body.
  headers.emplace_back("apikey", instance_->keys.anon_key);
  if (!user_id.empty()) headers.emplace_back("Authorization", "Bearer " + token_for(user_id));
  if (!body.empty()) headers.emplace_back("Content-Type", "application/json");
  return http_request(port(), method, target, headers, body);
}

}  // namespace velkor::testing
