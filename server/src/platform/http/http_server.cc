// The only translation unit that compiles Beast: sessions, accept loop, worker hand-off
// and signal wait. Each connection is one coroutine on its own strand; it reads, times
// out and writes, and runs the handler on the worker pool in between.
#include "platform/http/http_server.h"

// clang-format off
// <utility> must precede Asio so that its coroutine support sees the library config.
#include <utility>
// clang-format on

#include <malloc.h>

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <exception>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/http/log_line.h"
#include "platform/http/upgraded_socket.h"

namespace velkor::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

constexpr size_t kFirstReadBytes = 8192;
// After an answer this large the allocator hands its free memory back to the system:
// one member's big export must not leave the process holding that memory for good.
constexpr uint64_t kReturnMemoryAfterBytes = 8ull << 20;

// Beast in this Boost speaks boost::string_view.
std::string_view sv(beast::string_view text) { return {text.data(), text.size()}; }
beast::string_view bsv(std::string_view text) { return {text.data(), text.size()}; }

struct Session;

struct ServerState {
  ServerState(HttpServerOptions o, HttpHandler h)
      : options(std::move(o)), handler(std::move(h)), io(std::max(1, options.io_threads)) {}

  const HttpServerOptions options;
  const HttpHandler handler;

  std::mutex mu;
  std::condition_variable cv;                                     // signals stop_requested
  bool started = false;                                           // guarded by mu
  bool stop_requested = false;                                    // guarded by mu
  std::unordered_map<Session*, std::weak_ptr<Session>> sessions;  // guarded by mu
  std::atomic<bool> stopping{false};  // mirrors stop_requested for lock-free checks on the strands

  std::mutex join_mu;  // one wait() joins the threads, the others block on it
  std::vector<std::thread> io_threads;
  std::string id_prefix;
  std::atomic<uint64_t> next_request{0};

  asio::io_context io;
  tcp::acceptor acceptor{asio::make_strand(io)};
  asio::steady_timer grace{acceptor.get_executor()};  // on the acceptor's strand
  std::optional<asio::thread_pool> pool;

  void log_error(std::string_view id, std::string_view text) const {
    if (options.error_log) options.error_log(format_error_line(std::chrono::system_clock::now(), id, text));
  }

  std::string new_request_id() {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s-%llx", id_prefix.c_str(),
                  static_cast<unsigned long long>(next_request.fetch_add(1, std::memory_order_relaxed)));
    return buf;
  }
};

HttpResponse internal_error() { return json_error(500, "XX000", "Interner Serverfehler."); }

// Calls the handler; nothing it does can escape to the transport.
HttpResponse guarded_call(ServerState& s, const HttpRequest& request) {
  try {
    HttpResponse response = s.handler(request);
    if (response.status >= 200 && response.status <= 599) return response;
    s.log_error(request.id, "handler returned status " + std::to_string(response.status));
  } catch (const std::exception& e) {
    s.log_error(request.id, std::string("handler threw: ") + e.what());
  } catch (...) {
    s.log_error(request.id, "handler threw a non-standard exception");
  }
  return internal_error();
}

// Runs the handler on the worker pool and completes on the caller's executor (the
// session's strand). The work guard keeps the I/O threads alive meanwhile, which is what
// lets stop() finish a slow request.
template <typename Token>
auto async_handle(ServerState& s, const HttpRequest& request, Token&& token) {
  return asio::async_initiate<Token, void(HttpResponse)>(
      [&s, &request](auto done) {
        auto work = asio::make_work_guard(asio::get_associated_executor(done));
        asio::post(*s.pool, [&s, &request, done = std::move(done), work = std::move(work)]() mutable {
          HttpResponse response = guarded_call(s, request);
          asio::dispatch(work.get_executor(), [done = std::move(done), response = std::move(response)]() mutable {
            done(std::move(response));
          });
        });
      },
      token);
}

// The same for the upgrade handler.
template <typename Token>
auto async_upgrade(ServerState& s, const HttpRequest& request, Token&& token) {
  return asio::async_initiate<Token, void(UpgradeDecision)>(
      [&s, &request](auto done) {
        auto work = asio::make_work_guard(asio::get_associated_executor(done));
        asio::post(*s.pool, [&s, &request, done = std::move(done), work = std::move(work)]() mutable {
          UpgradeDecision decision;
          try {
            decision = s.options.upgrade(request);
          } catch (const std::exception& e) {
            s.log_error(request.id, std::string("upgrade handler threw: ") + e.what());
            decision = UpgradeDecision{};
          }
          asio::dispatch(work.get_executor(), [done = std::move(done), decision = std::move(decision)]() mutable {
            done(std::move(decision));
          });
        });
      },
      token);
}

bool is_connection_header(beast::string_view name) {
  return beast::iequals(name, "content-length") || beast::iequals(name, "transfer-encoding") ||
         beast::iequals(name, "connection");
}

bhttp::response<bhttp::string_body> to_wire(HttpResponse&& response, unsigned version, bool keep_alive,
                                            bool head_only) {
  bhttp::response<bhttp::string_body> out;
  out.version(version);
  out.result(static_cast<unsigned>(response.status));
  for (auto& [name, value] : response.headers)
    if (!is_connection_header(bsv(name))) out.insert(bsv(name), value);
  if (!response.content_type.empty()) out.set(bhttp::field::content_type, response.content_type);
  if (response.status == 204 || response.status == 304) {
    response.body.clear();  // these never carry a body nor a length
  } else {
    out.content_length(response.body.size());  // a HEAD answer states the GET length
    if (head_only) response.body.clear();
  }
  out.body() = std::move(response.body);
  out.keep_alive(keep_alive);
  return out;
}

struct Session {
  Session(ServerState& s, tcp::socket socket) : state(s), stream(std::move(socket)), executor(stream.get_executor()) {
    error_code ec;
    auto peer = stream.socket().remote_endpoint(ec);
    if (!ec) remote = peer.address().to_string();
  }

  ~Session() {
    bool last_after_stop;
    {
      std::lock_guard lock(state.mu);
      state.sessions.erase(this);
      last_after_stop = state.stop_requested && state.sessions.empty();
    }
    // Nothing left to cut: end the grace period so the I/O threads can run out of work.
    if (last_after_stop && !state.io.stopped()) {
      ServerState* s = &state;
      asio::post(state.acceptor.get_executor(), [s] { s->grace.cancel(); });
    }
  }

  static asio::awaitable<void> run(std::shared_ptr<Session> self) { co_await self->serve(); }

  // On the strand, when stop() begins: a connection waiting for its next request ends
  // now; one in the middle of a request finishes it first.
  void on_stop() {
    if (ws)
      detail::close_for_shutdown(ws);
    else if (idle)
      stream.cancel();
  }

  // When the grace period is over.
  void cut() {
    if (ws)
      detail::cut(ws);
    else
      stream.close();
  }

  // Fills the plain request record from the parsed message (its body is moved out).
  HttpRequest to_request(bhttp::request<bhttp::string_body>& message) {
    HttpRequest request;
    request.method = std::string(sv(message.method_string()));
    request.headers.reserve(16);
    for (const auto& field : message)
      request.headers.emplace_back(std::string(sv(field.name_string())), std::string(sv(field.value())));
    request.body = std::move(message.body());
    request.remote_address = remote;
    request.id = state.new_request_id();
    return request;
  }

  asio::awaitable<bool> try_upgrade(std::chrono::steady_clock::time_point started);

  asio::awaitable<void> serve();
  asio::awaitable<void> refuse(error_code reason, std::chrono::steady_clock::time_point started);
  void log_access(std::string_view id, std::string_view method, std::string_view target, int status, uint64_t bytes,
                  std::chrono::steady_clock::time_point started) const;

  ServerState& state;
  beast::tcp_stream stream;        // moved out when the connection becomes a WebSocket
  asio::any_io_executor executor;  // the connection's strand, kept past an upgrade
  beast::flat_buffer buffer;       // kept across requests; holds pipelined bytes
  std::optional<bhttp::request_parser<bhttp::string_body>> parser;
  std::string remote;
  bool idle = false;                         // waiting for the first byte of a request; on the strand only
  std::shared_ptr<detail::WsConnection> ws;  // once upgraded; on the strand only
};

asio::awaitable<void> Session::serve() {
  const HttpServerOptions& o = state.options;
  error_code ec;
  auto token = asio::redirect_error(asio::use_awaitable, ec);

  while (!state.stopping.load()) {
    if (buffer.size() == 0) {
      idle = true;
      stream.expires_after(o.idle_timeout);
      size_t n = co_await stream.async_read_some(buffer.prepare(kFirstReadBytes), token);
      idle = false;
      if (ec) break;
      buffer.commit(n);
    }
    auto started = std::chrono::steady_clock::now();

    parser.emplace();
    parser->header_limit(o.max_header_bytes);
    parser->body_limit(o.max_body_bytes);
    // Beast applies header_limit to each read on its own, not to the head as a whole, so
    // many small fields would slip past it; count the head bytes here instead. The head
    // is fed to the parser here rather than inside Beast's read, because a single field
    // over 64 KiB makes the parser throw, and only here can that become a 431.
    stream.expires_after(o.header_timeout);
    size_t head_bytes = 0;
    while (!ec && !parser->is_header_done()) {
      if (buffer.size() > 0) {
        size_t used = 0;
        try {
          used = parser->put(buffer.data(), ec);
        } catch (const std::length_error&) {
          ec = bhttp::error::header_limit;
          break;
        }
        buffer.consume(used);
        head_bytes += used;
        if (ec == bhttp::error::need_more) ec = {};
        if (!ec && head_bytes > o.max_header_bytes) ec = bhttp::error::header_limit;
        if (ec || parser->is_header_done()) break;
      }
      if (head_bytes + buffer.size() > o.max_header_bytes) {
        ec = bhttp::error::header_limit;
        break;
      }
      size_t n = co_await stream.async_read_some(buffer.prepare(16 * 1024), token);
      buffer.commit(n);
      if (ec == asio::error::eof)
        ec = head_bytes + buffer.size() == 0 ? bhttp::error::end_of_stream : bhttp::error::partial_message;
    }
    if (ec) {
      co_await refuse(ec, started);
      break;
    }
    if (o.upgrade && parser->is_done() && beast::websocket::is_upgrade(parser->get())) {
      if (co_await try_upgrade(started)) co_return;
      break;
    }

    const auto& head = parser->get();
    if (!parser->is_done() && head.version() >= 11 && beast::iequals(head[bhttp::field::expect], "100-continue")) {
      bhttp::response<bhttp::empty_body> go_on{bhttp::status::continue_, 11};
      stream.expires_after(o.idle_timeout);
      co_await bhttp::async_write(stream, go_on, token);
      if (ec) break;
    }
    while (!parser->is_done()) {
      stream.expires_after(o.idle_timeout);
      co_await bhttp::async_read_some(stream, buffer, *parser, token);
      if (ec) break;
    }
    if (ec) {
      co_await refuse(ec, started);
      break;
    }
    stream.expires_never();

    auto message = parser->release();
    HttpRequest request = to_request(message);

    HttpResponse response;
    if (auto target = set_target(request, sv(message.target())); !target.ok())
      response = json_error(400, "400", "Die Adresse der Anfrage enthält eine ungültige Prozent-Kodierung.",
                            target.error().message);
    else
      response = co_await async_handle(state, request, asio::use_awaitable);

    bool keep_alive = message.keep_alive() && !state.stopping.load();
    int status = response.status;
    auto wire = to_wire(std::move(response), message.version(), keep_alive, message.method() == bhttp::verb::head);
    uint64_t bytes = wire.body().size();
    stream.expires_after(o.idle_timeout);
    co_await bhttp::async_write(stream, wire, token);
    log_access(request.id, request.method, request.target, status, bytes, started);
    if (bytes >= kReturnMemoryAfterBytes || request.body.size() >= kReturnMemoryAfterBytes) {
      wire = {};
      request = {};
      message = {};
      asio::post(*state.pool, [] { malloc_trim(0); });
    }
    if (ec || !keep_alive) break;
  }

  error_code ignored;
  stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
  stream.close();
}

// GCC 12 reports a mismatched delete for this coroutine's frame, which Asio allocates
// and frees with its own matching operators (a known false positive).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// Asks the upgrade handler; on yes the socket becomes a WebSocket and this returns true
// once it has ended. On no the refusal is sent and the connection closes (false).
asio::awaitable<bool> Session::try_upgrade(std::chrono::steady_clock::time_point started) {
  error_code ec;
  auto message = parser->release();
  HttpRequest request = to_request(message);
  UpgradeDecision decision;
  if (auto target = set_target(request, sv(message.target())); !target.ok()) {
    decision.refusal = json_error(400, "400", "Die Adresse der Anfrage enthält eine ungültige Prozent-Kodierung.");
  } else {
    decision = co_await async_upgrade(state, request, asio::use_awaitable);
  }
  if (!decision.session || state.stopping.load()) {
    if (!decision.session && decision.refusal.status < 400) decision.refusal = internal_error();
    if (decision.session) decision.refusal = json_error(503, "503", "Der Server wird beendet.");
    int status = decision.refusal.status;
    auto wire = to_wire(std::move(decision.refusal), message.version(), false, false);
    uint64_t bytes = wire.body().size();
    stream.expires_after(state.options.idle_timeout);
    co_await bhttp::async_write(stream, wire, asio::redirect_error(asio::use_awaitable, ec));
    log_access(request.id, request.method, request.target, status, bytes, started);
    co_return false;
  }
  log_access(request.id, request.method, request.target, 101, 0, started);
  message.body().clear();
  detail::UpgradedSocket upgraded{std::move(stream), std::move(message)};
  ws = detail::adopt(upgraded, state.options.websocket);
  co_await detail::serve_websocket(ws, decision.session, *state.pool);
  co_return true;
}
#pragma GCC diagnostic pop

// Answers a request that could not be read whole, then closes. Clients that went away
// or stayed silent get nothing.
asio::awaitable<void> Session::refuse(error_code reason, std::chrono::steady_clock::time_point started) {
  const HttpServerOptions& o = state.options;
  HttpResponse response;
  if (reason == bhttp::error::body_limit) {
    response = json_error(413, "413", "Die Anfrage ist zu groß (höchstens " + size_text(o.max_body_bytes) + ").");
  } else if (reason == bhttp::error::header_limit) {
    response = json_error(431, "431",
                          "Die Kopfzeilen der Anfrage sind zu groß (höchstens " + size_text(o.max_header_bytes) + ").");
  } else if (reason.category() == bhttp::make_error_code(bhttp::error::bad_method).category() &&
             reason != bhttp::error::end_of_stream && reason != bhttp::error::partial_message) {
    response = json_error(400, "400", "Die Anfrage ist kein gültiges HTTP.", reason.message());
  } else {
    co_return;
  }

  error_code ec;
  auto token = asio::redirect_error(asio::use_awaitable, ec);
  int status = response.status;
  auto wire = to_wire(std::move(response), 11, false, false);
  uint64_t bytes = wire.body().size();
  stream.expires_after(o.idle_timeout);
  co_await bhttp::async_write(stream, wire, token);
  const auto& head = parser->get();
  log_access(state.new_request_id(), sv(head.method_string()), sv(head.target()), status, bytes, started);
  if (ec) co_return;

  // Closing with unread input would reset the connection and could destroy the answer
  // before the client reads it. Half-close and drain what is still coming, for a while.
  stream.socket().shutdown(tcp::socket::shutdown_send, ec);
  stream.expires_after(o.header_timeout);
  while (!ec) {
    buffer.clear();
    co_await stream.async_read_some(buffer.prepare(64 * 1024), token);
  }
}

void Session::log_access(std::string_view id, std::string_view method, std::string_view target, int status,
                         uint64_t bytes, std::chrono::steady_clock::time_point started) const {
  if (!state.options.access_log) return;
  AccessRecord record;
  record.at = std::chrono::system_clock::now();
  record.id = id;
  record.method = method;
  record.target = target;
  record.status = status;
  record.body_bytes = bytes;
  record.took = std::chrono::steady_clock::now() - started;
  state.options.access_log(format_access_line(record));
}

asio::awaitable<void> accept_loop(ServerState& s) {
  error_code ec;
  auto token = asio::redirect_error(asio::use_awaitable, ec);
  for (;;) {
    tcp::socket socket(asio::make_strand(s.io));
    co_await s.acceptor.async_accept(socket, token);
    if (ec == asio::error::operation_aborted || !s.acceptor.is_open()) co_return;
    if (ec) {
      // Out of descriptors and the like: say so and back off instead of spinning.
      s.log_error({}, "accept failed: " + ec.message());
      asio::steady_timer pause(s.acceptor.get_executor(), std::chrono::milliseconds(100));
      co_await pause.async_wait(token);
      continue;
    }
    socket.set_option(tcp::no_delay(true), ec);
    auto session = std::make_shared<Session>(s, std::move(socket));
    {
      std::lock_guard lock(s.mu);
      s.sessions.emplace(session.get(), session);
    }
    auto executor = session->executor;
    asio::co_spawn(executor, Session::run(std::move(session)), asio::detached);
  }
}

// Strong references to all live sessions, taken under the lock and used after it: the
// last reference may die in the caller, and ~Session takes the lock itself.
std::vector<std::shared_ptr<Session>> live_sessions(ServerState& s) {
  std::vector<std::shared_ptr<Session>> live;
  std::lock_guard lock(s.mu);
  for (auto& [ptr, weak] : s.sessions)
    if (auto strong = weak.lock()) live.push_back(std::move(strong));
  return live;
}

std::string endpoint_text(const std::string& address, uint16_t port) {
  bool v6 = address.find(':') != std::string::npos;
  return (v6 ? "[" + address + "]" : address) + ":" + std::to_string(port);
}

}  // namespace

void log_to_stderr(std::string_view line) {
  std::string out;
  out.reserve(line.size() + 1);
  out.append(line);
  out += '\n';
  std::fwrite(out.data(), 1, out.size(), stderr);
}

struct HttpServer::Impl : ServerState {
  using ServerState::ServerState;
};

HttpServer::HttpServer(HttpServerOptions options, HttpHandler handler)
    : impl_(std::make_unique<Impl>(std::move(options), std::move(handler))) {}

HttpServer::~HttpServer() {
  stop();
  wait();
}

Result<uint16_t> HttpServer::start() {
  ServerState& s = *impl_;
  const HttpServerOptions& o = s.options;
  {
    std::lock_guard lock(s.mu);
    if (s.started) return make_error("already_started", "Der Server läuft bereits.");
    if (s.stop_requested) return make_error("already_started", "Der Server wurde bereits angehalten.");
  }
  std::string where = endpoint_text(o.address, o.port);
  error_code ec;
  auto address = asio::ip::make_address(o.address, ec);
  if (ec) return make_error("address_invalid", "„" + o.address + "“ ist keine gültige IP-Adresse.", ec.message());
  tcp::endpoint endpoint(address, o.port);

  auto fail = [&](const char* step) -> Error {
    error_code ignored;
    s.acceptor.close(ignored);
    std::string detail = std::string(step) + " " + where + ": " + ec.message();
    if (ec == asio::error::address_in_use)
      return make_error("address_in_use", "Adresse " + where + " ist belegt.", detail);
    if (ec == asio::error::access_denied || ec == asio::error::no_permission)
      return make_error("address_denied", "Keine Berechtigung für Adresse " + where + ".", detail);
    if (ec == boost::system::errc::address_not_available)
      return make_error("address_unknown",
                        "Die Adresse " + o.address + " gehört zu keiner Schnittstelle dieses Rechners.", detail);
    return make_error("listen_failed", "Der Server kann an Adresse " + where + " nicht lauschen.", detail);
  };
  if (s.acceptor.open(endpoint.protocol(), ec); ec) return fail("open");
  // Lets a restart bind while old connections linger in TIME_WAIT; a live listener
  // still makes bind fail.
  if (s.acceptor.set_option(tcp::acceptor::reuse_address(true), ec); ec) return fail("setsockopt");
  if (s.acceptor.bind(endpoint, ec); ec) return fail("bind");
  if (s.acceptor.listen(asio::socket_base::max_listen_connections, ec); ec) return fail("listen");
  uint16_t port = s.acceptor.local_endpoint(ec).port();

  {
    std::lock_guard lock(s.mu);
    s.started = true;
  }
  std::random_device random;
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "%08x", static_cast<unsigned>(random()));
  s.id_prefix = prefix;
  s.pool.emplace(static_cast<size_t>(std::max(1, o.worker_threads)));
  asio::co_spawn(s.acceptor.get_executor(), accept_loop(s), asio::detached);
  for (int i = 0; i < std::max(1, o.io_threads); ++i) {
    s.io_threads.emplace_back([&s] {
      for (;;) {
        try {
          s.io.run();
          return;
        } catch (const std::exception& e) {
          s.log_error({}, std::string("I/O thread: ") + e.what());
        }
      }
    });
  }
  return port;
}

void HttpServer::stop() {
  ServerState& s = *impl_;
  {
    std::lock_guard lock(s.mu);
    if (s.stop_requested) return;
    s.stop_requested = true;
    s.stopping = true;
    s.cv.notify_all();
    if (!s.started) return;
  }
  for (auto& session : live_sessions(s)) asio::post(session->executor, [session] { session->on_stop(); });
  asio::post(s.acceptor.get_executor(), [&s] {
    error_code ignored;
    s.acceptor.close(ignored);
    // The last session cancels this timer on its way out (see ~Session); both run on
    // this strand, so a cancel can never come before the timer is armed.
    {
      std::lock_guard lock(s.mu);
      if (s.sessions.empty()) return;
    }
    s.grace.expires_after(s.options.shutdown_grace);
    s.grace.async_wait([&s](const error_code& ec) {
      if (ec) return;
      for (auto& session : live_sessions(s)) asio::post(session->executor, [session] { session->cut(); });
    });
  });
}

void HttpServer::wait() {
  ServerState& s = *impl_;
  {
    std::unique_lock lock(s.mu);
    s.cv.wait(lock, [&] { return s.stop_requested; });
  }
  std::lock_guard join(s.join_mu);
  for (auto& thread : s.io_threads)
    if (thread.joinable()) thread.join();
  if (s.pool) s.pool->join();
}

void run_until_signal(HttpServer& server, const std::function<void()>& on_ready) {
  asio::io_context io(1);
  asio::signal_set signals(io, SIGINT, SIGTERM);
  signals.async_wait([&server](const error_code& ec, int) {
    if (!ec) server.stop();
  });
  if (on_ready) on_ready();
  io.run();
  server.wait();
}

}  // namespace velkor::http
