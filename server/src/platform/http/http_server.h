// HttpServer: the HTTP/1.1 transport of velkor-server. It reads requests, hands each
// to a plain HttpHandler on a worker pool and writes the answers back; it knows nothing
// of REST, databases or rights. start(), stop() and wait() may be called from any
// thread; the handler and the log sinks are called from several threads at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/http/http_message.h"
#include "platform/http/websocket.h"

namespace velkor::http {

// Answers one request. Runs on a worker thread, never on an I/O thread, so it may block
// on the database; several calls run at the same time. An exception escaping it becomes
// a 500 {"code":"XX000","message":"Interner Serverfehler."}; its text goes to the error
// log only.
using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

// Receives one finished log line without trailing newline. Must be thread-safe.
using LogSink = std::function<void(std::string_view line)>;

// Writes each line with a newline to stderr in one call.
void log_to_stderr(std::string_view line);

struct HttpServerOptions {
  std::string address = "127.0.0.1";           // IPv4 or IPv6 literal; "0.0.0.0" for all
  uint16_t port = 0;                           // 0: the system picks a free port (see start())
  uint64_t max_body_bytes = 25 * 1024 * 1024;  // larger bodies get 413 and a close
  uint32_t max_header_bytes = 16 * 1024;       // larger heads get 431 and a close
  // From the first byte of a request until its head is complete; against slowloris.
  std::chrono::milliseconds header_timeout{10'000};
  // Longest silence while waiting for the next request, for a body byte, or for the
  // client to take the answer; then the connection is closed without an answer.
  std::chrono::milliseconds idle_timeout{60'000};
  // How long stop() lets running requests finish before their connections are cut.
  std::chrono::milliseconds shutdown_grace{30'000};
  int io_threads = 1;      // values below 1 count as 1
  int worker_threads = 2;  // handler pool; values below 1 count as 1
  // One line per request: ts, id, method, raw path, names of query parameters, status,
  // body bytes, milliseconds. Never bodies, query values or header values.
  LogSink access_log = log_to_stderr;
  LogSink error_log = log_to_stderr;  // handler exceptions, accept failures
  // Requests with "Upgrade: websocket" go here (on the worker pool) instead of to the
  // handler; without it they are ordinary requests. An accepted connection leaves the
  // HTTP session and counts as a connection for stop(): it gets a 1001 close frame at
  // once and is cut when the grace period ends.
  UpgradeHandler upgrade;
  WebSocketOptions websocket;
};

class HttpServer {
 public:
  HttpServer(HttpServerOptions options, HttpHandler handler);
  ~HttpServer();  // stop() and wait()
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds, listens and starts the I/O and worker threads. Returns the port actually
  // bound (useful with port 0). Errors, with German messages:
  //   address_invalid   the address is no IP literal
  //   address_in_use    "Adresse 127.0.0.1:8080 ist belegt."
  //   address_denied    no permission for that port
  //   address_unknown   the address belongs to no interface of this machine
  //   listen_failed     anything else; detail holds the system text
  //   already_started   start() was called before
  Result<uint16_t> start();

  // Graceful shutdown, returns at once: stops accepting, closes idle connections, lets
  // requests already being read or handled finish (their answer carries
  // "Connection: close") and cuts what is left after shutdown_grace. Idempotent; safe
  // from a handler.
  void stop();

  // Blocks until stop() was called and every connection, I/O thread and handler call
  // has ended. Never call it from a handler.
  void wait();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Waits for SIGTERM or SIGINT, then calls server.stop() and server.wait() and returns.
// on_ready, if given, runs once the signal handlers are in place.
void run_until_signal(HttpServer& server, const std::function<void()>& on_ready = {});

}  // namespace velkor::http
