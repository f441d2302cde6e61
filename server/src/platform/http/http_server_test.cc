/*
 * Drives the HTTP server end to end over real loopback sockets. Each fixture test starts a server
 * on a port the system picks, routes its access and error log sinks into vectors behind a mutex,
 * and talks to it through a small blocking Client. That client writes raw request text, then
 * parses the status line, the fields and a Content-Length body by hand, so what the server
 * actually put on the wire is checked byte for byte. The tests cover request parsing, keep-alive
 * and pipelining, limits and broken input, timeouts, handler failures, log contents, graceful
 * stop, start errors and the signal wait.
 */
#include "platform/http/http_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

namespace velkor::http {
namespace {

using namespace std::chrono_literals;

// Generous bound for anything the server should do "at once"; tests never wait it out
// unless something is broken.
constexpr auto kPatience = 5s;

// One parsed answer as the client saw it. The fields keep their wire order and any duplicates, so
// a test can count repeated Set-Cookie lines.
struct Reply {
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // Copies the fields into a throwaway HttpRequest to reuse its header lookup, so names match the
  // same way the server's requests match them. The found value is copied into a string before
  // returning, because the view points into the temporary request, which dies at return.
  std::optional<std::string> header(std::string_view name) const {
    HttpRequest lookup;
    lookup.headers = headers;
    auto value = lookup.header(name);
    return value ? std::optional<std::string>(std::string(*value)) : std::nullopt;
  }
};

// A blocking HTTP/1.1 client over one loopback connection, just enough to see what the
// server puts on the wire. Every read gives up after kPatience.
class Client {
 public:
  // A failed connect is recorded, not asserted, so a test can check that nothing listens after
  // stop().
  explicit Client(uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    // The receive timeout is whole seconds (kPatience gives 5) with zero microseconds. Each recv
    // then fails after that long instead of hanging a broken test.
    timeval tv{std::chrono::duration_cast<std::chrono::seconds>(kPatience).count(), 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    // Disables Nagle, so small requests sent one after another reach the server at once.
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  ~Client() { ::close(fd_); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool connected() const { return connected_; }

  // Loops because one send may take only part of the bytes. MSG_NOSIGNAL makes a write after the
  // server has closed return false instead of raising SIGPIPE.
  bool send(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

  // One response; a HEAD answer and 1xx/204/304 carry no body whatever their length says.
  std::optional<Reply> read_reply(bool head_request = false) {
    // Reads until the blank line that ends the head. Bytes already received past it stay in buf_
    // for the body or for the next pipelined answer.
    size_t end;
    while ((end = buf_.find("\r\n\r\n")) == std::string::npos)
      if (!fill()) return std::nullopt;
    std::string head = buf_.substr(0, end);
    buf_.erase(0, end + 4);

    Reply reply;
    size_t line_end = head.find("\r\n");
    std::string status_line = head.substr(0, line_end);
    // In "HTTP/1.1 200 OK" the code sits at offsets 9 to 11, so a status line shorter than 12
    // characters cannot hold one.
    if (status_line.size() < 12) return std::nullopt;
    reply.status = std::stoi(status_line.substr(9, 3));
    // Walks the field lines after the status line. The last line has no trailing CRLF because the
    // head was cut before "\r\n\r\n", hence the npos case.
    while (line_end != std::string::npos) {
      size_t start = line_end + 2;
      line_end = head.find("\r\n", start);
      std::string line = head.substr(start, line_end == std::string::npos ? std::string::npos : line_end - start);
      size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      reply.headers.emplace_back(line.substr(0, colon), line.substr(line.find_first_not_of(' ', colon + 1)));
    }
    // Follows the same rule as the server's to_wire: answers to HEAD, 1xx, 204 and 304 carry no
    // body, even when a Content-Length is stated.
    bool bodyless = head_request || reply.status / 100 == 1 || reply.status == 204 || reply.status == 304;
    auto length = reply.header("Content-Length");
    // Only a Content-Length body is read. The server states a length on every answer that has a
    // body, so chunked answers need no decoding here.
    if (!bodyless && length) {
      size_t n = std::stoul(*length);
      while (buf_.size() < n)
        if (!fill()) return std::nullopt;
      reply.body = buf_.substr(0, n);
      buf_.erase(0, n);
    }
    return reply;
  }

  // True when the server closed (or reset) the connection within kPatience.
  bool closed_by_peer() {
    for (;;) {
      char c[4096];
      ssize_t n = ::recv(fd_, c, sizeof c, 0);
      if (n == 0) return true;
      // A reset counts as a close: a server that closes while input is still unread resets the
      // connection.
      if (n < 0) return errno == ECONNRESET;
      buf_.append(c, static_cast<size_t>(n));
    }
  }

  // Returns a copy of the unread bytes. An empty result after a cut means no partial answer
  // reached the client.
  std::string leftover() const { return buf_; }

 private:
  // One recv into buf_. It returns false on close, reset or timeout, and read_reply turns that
  // into nullopt.
  bool fill() {
    char chunk[65536];
    ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buf_.append(chunk, static_cast<size_t>(n));
    return true;
  }

  int fd_ = -1;
  bool connected_ = false;
  std::string buf_;
};

// Builds a minimal HTTP/1.1 GET. Each line in extra_headers must end in CRLF itself, because only
// the final blank line is added here.
std::string get(std::string_view target, std::string_view extra_headers = "") {
  return "GET " + std::string(target) + " HTTP/1.1\r\nHost: t\r\n" + std::string(extra_headers) + "\r\n";
}

// Content-Length counts the body bytes: post("/a", "body-a") declares 6.
std::string post(std::string_view target, std::string_view body, std::string_view extra_headers = "") {
  return "POST " + std::string(target) + " HTTP/1.1\r\nHost: t\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n" + std::string(extra_headers) + "\r\n" + std::string(body);
}

// Answers "<method> <target> <body>" in plain text.
HttpResponse echo(const HttpRequest& request) {
  HttpResponse response;
  response.content_type = "text/plain";
  response.body = request.method + " " + request.target + " " + request.body;
  return response;
}

class HttpServerTest : public ::testing::Test {
 protected:
  // Both log sinks are replaced on every start, so a test's own sinks never take effect. The
  // default port 0 lets the system choose, and the bound port is kept in port_.
  void start(HttpHandler handler, HttpServerOptions options = {}) {
    options.access_log = [this](std::string_view line) {
      std::lock_guard lock(mu_);
      access_.emplace_back(line);
    };
    options.error_log = [this](std::string_view line) {
      std::lock_guard lock(mu_);
      errors_.emplace_back(line);
    };
    server_ = std::make_unique<HttpServer>(options, std::move(handler));
    auto port = server_->start();
    ASSERT_TRUE(port.ok()) << port.error().message;
    port_ = *port;
  }

  // The access line is written once the answer is sent, so it may trail the reply a bit.
  std::vector<std::string> access_lines(size_t at_least = 0) {
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
      {
        std::lock_guard lock(mu_);
        if (access_.size() >= at_least || std::chrono::steady_clock::now() > deadline) return access_;
      }
      std::this_thread::sleep_for(5ms);
    }
  }
  std::vector<std::string> error_lines() {
    std::lock_guard lock(mu_);
    return errors_;
  }

  // The server still takes new connections and answers them.
  void expect_serving() {
    Client client(port_);
    ASSERT_TRUE(client.send(get("/still-there")));
    auto reply = client.read_reply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
  }

  // Guards access_ and errors_, which the sinks fill from the server's I/O and worker threads.
  std::mutex mu_;
  std::vector<std::string> access_;
  std::vector<std::string> errors_;
  // Destroyed with the fixture; ~HttpServer calls stop() and then wait(), so no test leaves
  // threads running.
  std::unique_ptr<HttpServer> server_;
  uint16_t port_ = 0;
};

nlohmann::json parse_body(const Reply& reply) { return nlohmann::json::parse(reply.body); }

// In the query, "+" becomes a space and "%2B" a literal plus, giving "a b+c", and "flag" without
// "=" gets an empty value. The path keeps its escapes, while decoded_path turns %20 into a space.
TEST_F(HttpServerTest, HandsTheHandlerAFullyParsedRequest) {
  std::mutex mu;
  std::vector<HttpRequest> seen;
  start([&](const HttpRequest& request) {
    std::lock_guard lock(mu);
    seen.push_back(request);
    return HttpResponse{};
  });
  Client client(port_);
  ASSERT_TRUE(client.send(post("/rest/v1/a%20b?select=id,name&x=a+b%2Bc&flag", "{\"k\":1}",
                               "X-Custom: eins\r\nPrefer: return=minimal\r\n")));
  ASSERT_TRUE(client.read_reply());
  ASSERT_TRUE(client.send(get("/second")));
  ASSERT_TRUE(client.read_reply());

  std::lock_guard lock(mu);
  ASSERT_EQ(seen.size(), 2u);
  const HttpRequest& r = seen[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.target, "/rest/v1/a%20b?select=id,name&x=a+b%2Bc&flag");
  EXPECT_EQ(r.path, "/rest/v1/a%20b");
  EXPECT_EQ(r.decoded_path, "/rest/v1/a b");
  EXPECT_EQ(r.query, "select=id,name&x=a+b%2Bc&flag");
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(r.query_params, (Pairs{{"select", "id,name"}, {"x", "a b+c"}, {"flag", ""}}));
  EXPECT_EQ(r.header("x-custom"), "eins");
  EXPECT_EQ(r.header("PREFER"), "return=minimal");
  EXPECT_EQ(r.header("Authorization"), std::nullopt);
  EXPECT_EQ(r.body, "{\"k\":1}");
  EXPECT_EQ(r.remote_address, "127.0.0.1");
  EXPECT_FALSE(r.id.empty());
  // Ids come from a per-server counter behind a random prefix, so two requests on one connection
  // get different ids.
  EXPECT_NE(r.id, seen[1].id);
}

// The handler's Content-Length 999 and Connection close are dropped by the connection-header
// filter. The transport states its own length, 8, the size of {"id":7}.
TEST_F(HttpServerTest, PassesResponseHeadersAndStatusThrough) {
  start([](const HttpRequest&) {
    HttpResponse response = json_response(201, nlohmann::json{{"id", 7}});
    response.headers = {{"Set-Cookie", "a=1"},
                        {"Set-Cookie", "b=2"},
                        {"Content-Range", "0-0/1"},
                        {"Content-Length", "999"},
                        {"Connection", "close"}};
    return response;
  });
  Client client(port_);
  // Two requests in a single write, so the second one is already buffered when the first is
  // answered.
  ASSERT_TRUE(client.send(get("/x") + get("/y")));
  auto reply = client.read_reply();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 201);
  EXPECT_EQ(reply->body, "{\"id\":7}");
  EXPECT_EQ(reply->header("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(reply->header("Content-Length"), "8");  // the transport's length, not the handler's
  EXPECT_EQ(reply->header("Content-Range"), "0-0/1");
  int cookies = 0;
  for (const auto& [name, value] : reply->headers) cookies += name == "Set-Cookie";
  EXPECT_EQ(cookies, 2);
  // The handler cannot close the connection by header: the second answer still comes.
  ASSERT_TRUE(client.read_reply());
}

TEST_F(HttpServerTest, KeepAliveAndPipelinedRequestsAreAnsweredInOrder) {
  start(
      [](const HttpRequest& request) {
        if (request.path == "/slow") std::this_thread::sleep_for(150ms);
        return echo(request);
      },
      [] {
        HttpServerOptions o;
        o.worker_threads = 4;
        return o;
      }());
  Client client(port_);
  // One after another on the same connection.
  for (std::string path : {"/one", "/two", "/three"}) {
    ASSERT_TRUE(client.send(get(path)));
    auto reply = client.read_reply();
    ASSERT_TRUE(reply) << path;
    EXPECT_EQ(reply->body, "GET " + path + " ");
    // HTTP/1.1 keeps the connection alive by default, so the server adds no Connection field.
    EXPECT_EQ(reply->header("Connection"), std::nullopt);
  }
  // All at once: the slow first one must not be overtaken.
  ASSERT_TRUE(client.send(get("/slow") + post("/a", "body-a") + get("/b") + post("/c", "")));
  // A session awaits the handler before it parses the next request from its buffer. The answers
  // therefore keep their order even with four workers, which could finish /a before /slow.
  for (std::string expected : {"GET /slow ", "POST /a body-a", "GET /b ", "POST /c "}) {
    auto reply = client.read_reply();
    ASSERT_TRUE(reply) << expected;
    EXPECT_EQ(reply->body, expected);
  }
}

TEST_F(HttpServerTest, ConnectionLifetimeFollowsTheHttpVersion) {
  start(echo);
  // HTTP/1.0 closes by default and stays open only when the client asks, in which case the answer
  // echoes "keep-alive". HTTP/1.1 stays open unless the client sends "close".
  struct Case {
    std::string request;
    bool stays_open;
    std::optional<std::string> connection_header;
  } cases[] = {
      {"GET /a HTTP/1.1\r\nHost: t\r\n\r\n", true, std::nullopt},
      {"GET /a HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n", false, "close"},
      {"GET /a HTTP/1.0\r\n\r\n", false, std::nullopt},
      {"GET /a HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", true, "keep-alive"},
  };
  for (const auto& c : cases) {
    Client client(port_);
    ASSERT_TRUE(client.send(c.request));
    auto reply = client.read_reply();
    ASSERT_TRUE(reply) << c.request;
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->header("Connection"), c.connection_header) << c.request;
    if (c.stays_open) {
      ASSERT_TRUE(client.send(c.request));
      EXPECT_TRUE(client.read_reply()) << c.request;
    } else {
      EXPECT_TRUE(client.closed_by_peer()) << c.request;
    }
  }
}

// to_wire sets the length from the full body and only then clears it for HEAD, so the HEAD answer
// states 11 and the following GET receives all 11 bytes.
TEST_F(HttpServerTest, HeadStatesTheLengthButSendsNoBody) {
  start([](const HttpRequest&) {
    HttpResponse response;
    response.body = "hello world";
    return response;
  });
  Client client(port_);
  ASSERT_TRUE(client.send("HEAD /x HTTP/1.1\r\nHost: t\r\n\r\n" + get("/x")));
  auto head = client.read_reply(/*head_request=*/true);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->header("Content-Length"), "11");
  // Had the HEAD answer carried its body, these bytes would now be read as a status line.
  auto next = client.read_reply();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->status, 200);
  EXPECT_EQ(next->body, "hello world");
}

// A body that fits gets a 100 before the client sends it. The declared 5000 bytes exceed the 1024
// limit, so the parser fails while the head is still being read, and the first thing back is a 413
// instead of a 100.
TEST_F(HttpServerTest, ExpectContinueAsksForTheBodyOnlyWhenItFits) {
  HttpServerOptions options;
  options.max_body_bytes = 1024;
  start(echo, options);

  Client client(port_);
  ASSERT_TRUE(client.send("POST /up HTTP/1.1\r\nHost: t\r\nContent-Length: 5\r\nExpect: 100-continue\r\n\r\n"));
  auto go_on = client.read_reply();
  ASSERT_TRUE(go_on);
  EXPECT_EQ(go_on->status, 100);
  ASSERT_TRUE(client.send("hallo"));
  auto reply = client.read_reply();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->body, "POST /up hallo");

  Client big(port_);
  ASSERT_TRUE(big.send("POST /up HTTP/1.1\r\nHost: t\r\nContent-Length: 5000\r\nExpect: 100-continue\r\n\r\n"));
  auto refused = big.read_reply();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 413);
}

// The size line is hex: a chunk of 65536 bytes is written as "10000". The loop sends whole chunks
// until it reaches total, so total should be a multiple of chunk. For example, chunked(kLimit + 64
// KiB, 64 KiB) sends 17 chunks.
std::string chunked(size_t total, size_t chunk) {
  char size_line[32];
  std::snprintf(size_line, sizeof size_line, "%zx\r\n", chunk);
  std::string out = "POST /up HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n";
  for (size_t sent = 0; sent < total; sent += chunk) out += size_line + std::string(chunk, 'x') + "\r\n";
  return out + "0\r\n\r\n";
}

TEST_F(HttpServerTest, BodiesOverTheLimitGet413AndTheConnectionCloses) {
  constexpr size_t kLimit = 1024 * 1024;
  HttpServerOptions options;
  options.max_body_bytes = kLimit;
  std::atomic<int> calls{0};
  start(
      [&](const HttpRequest& request) {
        ++calls;
        HttpResponse response;
        response.body = std::to_string(request.body.size());
        return response;
      },
      options);

  // The cases are: a declared length one byte over the limit with no body sent, the same with the
  // body, chunks adding up to 64 KiB over the limit, and a single chunk declaring 0x200000 bytes
  // (2 MiB) with only two bytes following.
  struct Case {
    const char* name;
    std::string request;
  } too_big[] = {
      {"declared length", "POST /up HTTP/1.1\r\nHost: t\r\nContent-Length: " + std::to_string(kLimit + 1) + "\r\n\r\n"},
      {"declared length with the body", post("/up", std::string(kLimit + 1, 'x'))},
      {"chunked", chunked(kLimit + 64 * 1024, 64 * 1024)},
      {"one huge chunk", "POST /up HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n200000\r\nxx"},
  };
  for (const auto& c : too_big) {
    Client client(port_);
    // Sent from a thread: the server may answer before the client is done sending.
    std::thread sender([&] { client.send(c.request); });
    auto reply = client.read_reply();
    sender.join();
    ASSERT_TRUE(reply) << c.name;
    EXPECT_EQ(reply->status, 413) << c.name;
    EXPECT_EQ(reply->header("Connection"), "close") << c.name;
    auto body = parse_body(*reply);
    EXPECT_EQ(body["code"], "413");
    // The limit text comes from the server's size formatting of max_body_bytes, and 1048576 bytes
    // is rendered as "1 MiB".
    EXPECT_EQ(body["message"], "Die Anfrage ist zu groß (höchstens 1 MiB).");
    EXPECT_TRUE(client.closed_by_peer()) << c.name;
  }
  // Every refusal is sent before a request reaches the handler.
  EXPECT_EQ(calls.load(), 0);

  // Exactly at the limit is fine, both ways.
  for (std::string request : {post("/up", std::string(kLimit, 'x')), chunked(kLimit, 64 * 1024)}) {
    // Both framings at exactly 1 MiB must pass the body limit and reach the handler whole.
    Client client(port_);
    std::thread sender([&] { client.send(request); });
    auto reply = client.read_reply();
    sender.join();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->body, std::to_string(kLimit));
  }
}

TEST_F(HttpServerTest, BrokenRequestsAreAnsweredAndTheServerCarriesOn) {
  start(echo);
  std::string many_headers;
  // The 2000 short lines total 22890 bytes, more than the default 16 KiB limit, although no single
  // field is large. Only the server's own count of head bytes catches this.
  for (int i = 0; i < 2000; ++i) many_headers += "X-H" + std::to_string(i) + ": v\r\n";
  struct Case {
    const char* name;
    std::string request;
    int status;
    std::string code;
  } cases[] = {
      {"binary junk", std::string("\x01\x02\x03 \xFF\r\n\r\n"), 400, "400"},
      {"no HTTP version", "NOT HTTP AT ALL\r\n\r\n", 400, "400"},
      {"bad length", "POST / HTTP/1.1\r\nHost: t\r\nContent-Length: abc\r\n\r\n", 400, "400"},
      {"header without colon", "GET / HTTP/1.1\r\nHost: t\r\nbroken header\r\n\r\n", 400, "400"},
      {"bad chunk", "POST / HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400, "400"},
      {"huge header", get("/", "X-Big: " + std::string(20 * 1024, 'a') + "\r\n"), 431, "431"},
      {"many headers", get("/", many_headers), 431, "431"},
  };
  for (const auto& c : cases) {
    Client client(port_);
    ASSERT_TRUE(client.send(c.request)) << c.name;
    auto reply = client.read_reply();
    ASSERT_TRUE(reply) << c.name;
    EXPECT_EQ(reply->status, c.status) << c.name;
    auto body = parse_body(*reply);
    EXPECT_EQ(body["code"], c.code) << c.name;
    EXPECT_TRUE(body.contains("hint")) << c.name;
    EXPECT_TRUE(client.closed_by_peer()) << c.name;
  }
  // The refusal path writes one access line per refused request, so there is exactly one line per
  // case.
  auto lines = access_lines(std::size(cases));
  ASSERT_EQ(lines.size(), std::size(cases));
  // Binary junk yields no method or target, and the expected line shows both as "-".
  EXPECT_NE(lines[0].find("method=- path=- status=400"), std::string::npos) << lines[0];
  EXPECT_NE(lines.back().find("method=GET path=/ status=431"), std::string::npos) << lines.back();
  expect_serving();
}

// The server allows long heads (filter lists travel in the request line); a single field
// line over 64 KiB, which the field container cannot hold, still gets its 431.
TEST_F(HttpServerTest, OneFieldOver64KiBIsRefusedLikeAnyLargeHead) {
  HttpServerOptions options;
  options.max_header_bytes = 128 * 1024;
  start(echo, options);
  // The first case is one 70 KiB value, the second a 70 KiB field name. Both stay under the 128
  // KiB head limit, so only the parser's length_error path in serve can turn them into a 431.
  for (const std::string& field :
       {"X-Big: " + std::string(70 * 1024, 'a') + "\r\n", "X-Big: a\r\n" + std::string(70 * 1024, 'b') + ": c\r\n"}) {
    Client client(port_);
    ASSERT_TRUE(client.send(get("/", field)));
    auto reply = client.read_reply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 431);
    EXPECT_EQ(parse_body(*reply)["code"], "431");
  }
  expect_serving();
}

TEST_F(HttpServerTest, HeaderLimitTextNamesTheLimit) {
  start(echo);
  Client client(port_);
  ASSERT_TRUE(client.send(get("/", "X-Big: " + std::string(20 * 1024, 'a') + "\r\n")));
  auto reply = client.read_reply();
  ASSERT_TRUE(reply);
  EXPECT_EQ(parse_body(*reply)["message"], "Die Kopfzeilen der Anfrage sind zu groß (höchstens 16 KiB).");
}

// "%zz" is not hex and "%4" is cut short. set_target rejects both before the handler runs, and the
// session keeps the connection alive, so only /ok reaches the handler.
TEST_F(HttpServerTest, BadPercentEscapeIs400ButKeepsTheConnection) {
  std::atomic<int> calls{0};
  start([&](const HttpRequest& request) {
    ++calls;
    return echo(request);
  });
  Client client(port_);
  for (std::string target : {"/a%zz", "/a?x=%4"}) {
    ASSERT_TRUE(client.send(get(target)));
    auto reply = client.read_reply();
    ASSERT_TRUE(reply) << target;
    EXPECT_EQ(reply->status, 400) << target;
    auto body = parse_body(*reply);
    EXPECT_EQ(body["message"], "Die Adresse der Anfrage enthält eine ungültige Prozent-Kodierung.");
  }
  ASSERT_TRUE(client.send(get("/ok")));
  auto reply = client.read_reply();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(calls.load(), 1);
}

// The client always receives the same fixed 500 body. The exception text and the body "hunter2"
// returned with status 42 appear only in the error log, and the second error line is the
// non-standard exception.
TEST_F(HttpServerTest, HandlerFailuresBecome500WithoutLeakingAndTheConnectionLives) {
  start([](const HttpRequest& request) -> HttpResponse {
    if (request.path == "/throw") throw std::runtime_error("db exploded: password=hunter2");
    if (request.path == "/throw-int") throw 42;
    // A status of 42 lies outside 200 to 599, so guarded_call logs it and answers 500 instead.
    if (request.path == "/bad-status") return HttpResponse{42, "", {}, "hunter2"};
    return echo(request);
  });
  Client client(port_);
  for (std::string path : {"/throw", "/throw-int", "/bad-status"}) {
    ASSERT_TRUE(client.send(get(path)));
    auto reply = client.read_reply();
    ASSERT_TRUE(reply) << path;
    EXPECT_EQ(reply->status, 500) << path;
    EXPECT_EQ(reply->body, R"({"code":"XX000","details":null,"hint":null,"message":"Interner Serverfehler."})");
    ASSERT_TRUE(client.send(get("/after")));
    auto next = client.read_reply();
    ASSERT_TRUE(next) << path;
    EXPECT_EQ(next->status, 200) << path;
  }
  auto errors = error_lines();
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_NE(errors[0].find("db exploded: password=hunter2"), std::string::npos);
  EXPECT_NE(errors[2].find("status 42"), std::string::npos);
}

// The slowloris client never sends the blank line and trips header_timeout. The idle client trips
// idle_timeout after its answer. The silent one trips idle_timeout on the first read.
TEST_F(HttpServerTest, SilentClientsAreCutButSlowHandlersAreNot) {
  HttpServerOptions options;
  options.header_timeout = 200ms;
  options.idle_timeout = 200ms;
  start(
      [](const HttpRequest& request) {
        if (request.path == "/slow") std::this_thread::sleep_for(600ms);
        return echo(request);
      },
      options);

  Client slowloris(port_);
  ASSERT_TRUE(slowloris.send("GET / HTTP/1.1\r\nHost: t\r\n"));
  EXPECT_TRUE(slowloris.closed_by_peer());

  Client idle(port_);
  ASSERT_TRUE(idle.send(get("/once")));
  ASSERT_TRUE(idle.read_reply());
  EXPECT_TRUE(idle.closed_by_peer());

  Client never_speaks(port_);
  EXPECT_TRUE(never_speaks.closed_by_peer());

  // The handler takes three idle timeouts; the connection waits for it all the same.
  Client patient(port_);
  // The stream has no expiry while the handler runs, so a 600 ms handler outlasts three 200 ms
  // idle timeouts and is still answered.
  ASSERT_TRUE(patient.send(get("/slow")));
  auto reply = patient.read_reply();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  expect_serving();
}

TEST_F(HttpServerTest, HandlersRunOffTheIoThread) {
  // With one I/O thread, a blocking handler on that thread would keep the second
  // connection from ever being read, and /wait would give up.
  std::mutex mu;
  std::condition_variable cv;
  bool released = false;
  HttpServerOptions options;
  options.io_threads = 1;
  options.worker_threads = 2;
  start(
      [&](const HttpRequest& request) {
        HttpResponse response;
        std::unique_lock lock(mu);
        if (request.path == "/release") {
          released = true;
          cv.notify_all();
          response.body = "ok";
        } else {
          // Waits for /release up to kPatience. The answer is "gave up" only if the second
          // connection was never served meanwhile.
          response.body = cv.wait_for(lock, kPatience, [&] { return released; }) ? "released" : "gave up";
        }
        return response;
      },
      options);
  Client waiting(port_);
  ASSERT_TRUE(waiting.send(get("/wait")));
  Client releasing(port_);
  ASSERT_TRUE(releasing.send(get("/release")));
  auto release = releasing.read_reply();
  ASSERT_TRUE(release);
  EXPECT_EQ(release->body, "ok");
  auto waited = waiting.read_reply();
  ASSERT_TRUE(waited);
  EXPECT_EQ(waited->body, "released");
}

// Eight connections send 50 requests each. Each answer must echo its own unique path and body, 400
// in all, and each request must leave one access line.
TEST_F(HttpServerTest, ManyClientsAtOnceEachGetTheirOwnAnswers) {
  HttpServerOptions options;
  options.io_threads = 2;
  options.worker_threads = 3;
  start(echo, options);
  std::atomic<int> good{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < 8; ++c) {
    clients.emplace_back([&, c] {
      Client client(port_);
      for (int i = 0; i < 50; ++i) {
        std::string path = "/c" + std::to_string(c) + "/" + std::to_string(i);
        std::string body = std::to_string(i * c);
        if (!client.send(post(path, body))) return;
        auto reply = client.read_reply();
        if (reply && reply->body == "POST " + path + " " + body) ++good;
      }
    });
  }
  for (auto& t : clients) t.join();
  EXPECT_EQ(good.load(), 8 * 50);
  EXPECT_EQ(access_lines(8 * 50).size(), 8u * 50u);
}

// The query carries secret values and the fields carry credentials. The log must name only the
// query keys, and it leaves out the client address as well.
TEST_F(HttpServerTest, AccessLogNamesTheRequestButKeepsSecretsOut) {
  start(echo);
  Client client(port_);
  ASSERT_TRUE(client.send(post("/rest/v1/contacts?select=id,geheimspalte&email=eq.SECRETMAIL&token=SECRETTOKEN",
                               "SECRETBODY", "Authorization: Bearer SECRETBEARER\r\nCookie: sid=SECRETCOOKIE\r\n")));
  auto reply = client.read_reply();
  ASSERT_TRUE(reply);
  auto lines = access_lines(1);
  ASSERT_EQ(lines.size(), 1u);
  const std::string& line = lines[0];
  for (std::string field : std::vector<std::string>{
           "method=POST ", "path=/rest/v1/contacts ", "query_keys=select,email,token ", "status=200 ",
           "bytes=" + std::to_string(reply->body.size()) + " ", " ms=", "id=", "ts="})
    EXPECT_NE(line.find(field), std::string::npos) << field << " in " << line;
  for (std::string secret : {"geheimspalte", "SECRET", "Bearer", "127.0.0.1"})
    EXPECT_EQ(line.find(secret), std::string::npos) << secret << " in " << line;
  EXPECT_EQ(line.find('\n'), std::string::npos);
}

TEST_F(HttpServerTest, StopFinishesTheRunningRequestAndClosesIdleOnes) {
  std::promise<void> entered;
  HttpServerOptions options;
  start(
      [&](const HttpRequest& request) {
        if (request.path == "/slow") {
          entered.set_value();
          std::this_thread::sleep_for(300ms);
          HttpResponse response;
          response.body = "done";
          return response;
        }
        return echo(request);
      },
      options);

  // This connection has had its answer and is waiting for the next request, so stop() cancels that
  // read and the connection closes at once.
  Client idle(port_);
  ASSERT_TRUE(idle.send(get("/hello")));
  ASSERT_TRUE(idle.read_reply());

  Client busy(port_);
  ASSERT_TRUE(busy.send(get("/slow")));
  ASSERT_EQ(entered.get_future().wait_for(kPatience), std::future_status::ready);
  auto stopped_at = std::chrono::steady_clock::now();
  server_->stop();

  auto reply = busy.read_reply();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->body, "done");
  // keep_alive is computed after the handler returns and reads stopping, so the answer finished
  // during shutdown carries "Connection: close".
  EXPECT_EQ(reply->header("Connection"), "close");
  EXPECT_TRUE(busy.closed_by_peer());
  EXPECT_TRUE(idle.closed_by_peer());

  // When the last session is destroyed it cancels the grace timer, so the I/O threads run out of
  // work long before the 30 s grace ends.
  server_->wait();
  // Well inside the 30 s grace: nothing was left to wait for.
  EXPECT_LT(std::chrono::steady_clock::now() - stopped_at, kPatience);
  Client late(port_);
  // stop() closed the acceptor, so a new connect is refused.
  EXPECT_FALSE(late.connected());
}

TEST_F(HttpServerTest, StopCutsRequestsThatOutlastTheGrace) {
  HttpServerOptions options;
  // A grace of 100 ms is shorter than the 500 ms handler, so the grace timer fires first and cut()
  // closes the stream before any answer is written.
  options.shutdown_grace = 100ms;
  std::promise<void> entered;
  start(
      [&](const HttpRequest&) {
        entered.set_value();
        std::this_thread::sleep_for(500ms);
        return HttpResponse{};
      },
      options);
  Client client(port_);
  ASSERT_TRUE(client.send(get("/slow")));
  ASSERT_EQ(entered.get_future().wait_for(kPatience), std::future_status::ready);
  server_->stop();
  EXPECT_TRUE(client.closed_by_peer());
  EXPECT_TRUE(client.leftover().empty());
  server_->wait();  // returns once the handler itself has returned
}

TEST(HttpServerStart, ReportsAddressesItCannotUse) {
  HttpServerOptions first_options;
  first_options.access_log = nullptr;
  HttpServer first(first_options, echo);
  auto port = first.start();
  ASSERT_TRUE(port.ok());

  // Binding the live port fails even with reuse_address, because a listener still holds it.
  HttpServerOptions same = first_options;
  same.port = *port;
  HttpServer second(same, echo);
  auto taken = second.start();
  ASSERT_FALSE(taken.ok());
  EXPECT_EQ(taken.error().code, "address_in_use");
  EXPECT_EQ(taken.error().message, "Adresse 127.0.0.1:" + std::to_string(*port) + " ist belegt.");

  HttpServerOptions bad = first_options;
  // make_address accepts only IP literals, so a host name with a port fails before any socket is
  // opened.
  bad.address = "localhost:80";
  HttpServer third(bad, echo);
  auto invalid = third.start();
  ASSERT_FALSE(invalid.ok());
  EXPECT_EQ(invalid.error().code, "address_invalid");
  EXPECT_EQ(invalid.error().message, "„localhost:80“ ist keine gültige IP-Adresse.");

  // The first server is started again, and started is already set, so this returns
  // already_started.
  auto again = first.start();
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().code, "already_started");
}

TEST(HttpServerSignals, TermStopsTheServerGracefully) {
  HttpServerOptions options;
  options.access_log = nullptr;
  HttpServer server(options, echo);
  auto port = server.start();
  ASSERT_TRUE(port.ok());

  std::promise<void> ready;
  std::thread runner([&] { run_until_signal(server, [&] { ready.set_value(); }); });
  ASSERT_EQ(ready.get_future().wait_for(kPatience), std::future_status::ready);
  // The signal goes to this process. The signal_set inside run_until_signal catches it and calls
  // stop(), and the runner thread returns after wait().
  ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
  runner.join();  // returns only after stop() and wait()
  Client late(*port);
  EXPECT_FALSE(late.connected());
}

}  // namespace
}  // namespace velkor::http
