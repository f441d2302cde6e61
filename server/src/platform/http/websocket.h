// WebSocket connections on the HTTP transport, without any Asio in sight: the request
// logic decides on an upgrade request (a plain HttpRequest) and, when it accepts,
// hands the transport a WebSocketSession that receives the connection's messages and
// a WebSocketPeer to answer through. Text frames only; the transport answers pings,
// enforces the size limit and closes silent connections.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/http/http_message.h"

namespace velkor::http {

// Close codes the transport and the logic use.
inline constexpr uint16_t kCloseNormal = 1000;
inline constexpr uint16_t kCloseGoingAway = 1001;
inline constexpr uint16_t kCloseUnsupported = 1003;  // binary frames
inline constexpr uint16_t kClosePolicy = 1008;       // too many joins, a client that does not read
inline constexpr uint16_t kCloseTooBig = 1009;

// The sending half of one open connection. Every member is thread-safe and never blocks.
class WebSocketPeer {
 public:
  virtual ~WebSocketPeer() = default;
  // Queues one text message. False when the connection is closing or closed, or when
  // the client lets more than max_queued_bytes pile up: then it is closed with 1008.
  virtual bool send_text(std::string message) = 0;
  // Sends what is queued, then a close frame with the code and reason. Idempotent.
  virtual void close(uint16_t code, std::string reason) = 0;
  // Cuts the TCP connection without a close frame (fault injection).
  virtual void abort() = 0;
};

// The logic's side of one connection. The transport calls on_open, then on_text once
// per message in order, then on_close once; never two at a time for one connection,
// always on the worker pool (so they may use the database). A slow on_text holds back
// the reading of that connection only.
class WebSocketSession {
 public:
  virtual ~WebSocketSession() = default;
  virtual void on_open(std::shared_ptr<WebSocketPeer> peer) = 0;
  virtual void on_text(std::string_view message) = 0;
  virtual void on_close() = 0;
};

// The answer to an upgrade request: a session to accept it, or else `refusal`, which
// is sent as an ordinary HTTP answer.
struct UpgradeDecision {
  std::shared_ptr<WebSocketSession> session;
  HttpResponse refusal;
};

// Called on the worker pool for each request that asks for "Upgrade: websocket".
using UpgradeHandler = std::function<UpgradeDecision(const HttpRequest&)>;

struct WebSocketOptions {
  uint64_t max_message_bytes = 1 << 20;  // larger messages close the connection with 1009
  uint64_t max_queued_bytes = 8 << 20;   // unsent output per connection
  // Silence after which the transport pings; a connection that stays silent for this
  // long after the ping is cut.
  std::chrono::milliseconds idle_timeout{60'000};
};

}  // namespace velkor::http
