// WebSocket connections with Beast: one read loop per connection on its strand that
// hands each message to the session on the worker pool, and one write loop that drains
// a queue filled from any thread.
// clang-format off
// <utility> must precede Asio so that its coroutine support sees the library config.
#include <utility>
// clang-format on

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/http/upgraded_socket.h"

namespace velkor::http::detail {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ws = boost::beast::websocket;
using boost::system::error_code;

namespace {

// Runs fn on the pool and resumes the caller on its own executor; exceptions from the
// logic are swallowed here (the transport has no one to tell but the log). GCC 12
// mishandles non-trivial temporaries inside co_await expressions, so callers pass a
// named function and this takes it by reference.
template <typename Token>
auto on_pool(asio::thread_pool& pool, const std::function<void()>& step, Token&& token) {
  return asio::async_initiate<Token, void()>(
      [&pool, fn = step](auto done) mutable {
        auto work = asio::make_work_guard(asio::get_associated_executor(done));
        asio::post(pool, [fn = std::move(fn), done = std::move(done), work = std::move(work)]() mutable {
          try {
            fn();
          } catch (...) {
          }
          asio::dispatch(work.get_executor(), [done = std::move(done)]() mutable { done(); });
        });
      },
      token);
}

}  // namespace

class WsConnection final : public WebSocketPeer, public std::enable_shared_from_this<WsConnection> {
 public:
  // The stream's executor is already the connection's strand.
  WsConnection(beast::tcp_stream stream, const WebSocketOptions& options)
      : ws_(std::move(stream)), options_(options), strand_(ws_.get_executor()), close_done_(strand_) {
    close_done_.expires_at(asio::steady_timer::time_point::max());
  }

  bool send_text(std::string message) override {
    if (closing_.load()) return false;
    uint64_t size = message.size();
    if (queued_.fetch_add(size) + size > options_.max_queued_bytes) {
      close(kClosePolicy, "Zu viele unzugestellte Nachrichten.");
      return false;
    }
    // One hand-over to the strand per burst, not per message.
    bool post;
    {
      std::lock_guard lock(incoming_mu_);
      incoming_.push_back(std::move(message));
      post = !incoming_posted_;
      incoming_posted_ = true;
    }
    if (post)
      asio::post(strand_, [self = shared_from_this()] {
        {
          std::lock_guard lock(self->incoming_mu_);
          self->incoming_posted_ = false;
          if (!self->close_code_)
            for (auto& m : self->incoming_) self->outbox_.push_back(std::move(m));
          self->incoming_.clear();
        }
        self->kick();
      });
    return true;
  }

  void close(uint16_t code, std::string reason) override {
    if (closing_.exchange(true)) return;
    asio::post(strand_, [self = shared_from_this(), code, reason = std::move(reason)]() mutable {
      self->close_code_ = code;
      self->close_reason_ = std::move(reason);
      self->kick();
    });
  }

  void abort() override {
    closing_ = true;
    asio::post(strand_, [self = shared_from_this()] { self->cut_now(); });
  }

  // On the strand.
  void cut_now() {
    error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
    finish_close();
  }

  beast::http::request<beast::http::string_body> head;  // the upgrade request, until accepted

  asio::awaitable<void> serve(const std::shared_ptr<WebSocketSession>& session, asio::thread_pool& pool) {
    error_code ec;
    auto token = asio::redirect_error(asio::use_awaitable, ec);
    beast::get_lowest_layer(ws_).expires_never();
    ws::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = std::chrono::seconds(10);
    timeouts.idle_timeout = options_.idle_timeout;
    timeouts.keep_alive_pings = true;
    ws_.set_option(timeouts);
    ws_.read_message_max(options_.max_message_bytes);
    ws_.set_option(ws::stream_base::decorator([](ws::response_type& r) { r.set("Server", "velkor"); }));
    co_await ws_.async_accept(head, token);
    head = {};
    if (ec) co_return;

    std::shared_ptr<WebSocketPeer> self = shared_from_this();
    std::function<void()> step = [session, self] { session->on_open(self); };
    co_await on_pool(pool, step, asio::use_awaitable);
    beast::flat_buffer buffer;
    while (true) {
      buffer.clear();
      // Once this side closes, Beast's close operation reads the rest itself. A read
      // started now would take the reading from it, and a broken frame among the bytes
      // already received then deadlocks the two (Boost 1.74): the connection would stay
      // open forever and stop() would never end. So wait for the close instead.
      if (closing_.load()) {
        if (!close_finished_) co_await close_done_.async_wait(token);
        break;
      }
      co_await ws_.async_read(buffer, token);
      if (ec) break;
      if (!ws_.got_text()) {
        close(kCloseUnsupported, "Nur Textnachrichten.");
        continue;
      }
      step = [session, text = beast::buffers_to_string(buffer.data())] { session->on_text(text); };
      co_await on_pool(pool, step, asio::use_awaitable);
    }
    closing_ = true;
    step = [session] { session->on_close(); };
    co_await on_pool(pool, step, asio::use_awaitable);
    cut_now();
  }

 private:
  // On the strand: starts the write loop unless it runs.
  void kick() {
    if (writing_) return;
    writing_ = true;
    asio::co_spawn(strand_, write_loop(shared_from_this()), asio::detached);
  }

  static asio::awaitable<void> write_loop(std::shared_ptr<WsConnection> self) {
    error_code ec;
    auto token = asio::redirect_error(asio::use_awaitable, ec);
    while (!self->outbox_.empty() && !ec) {
      std::string message = std::move(self->outbox_.front());
      self->outbox_.pop_front();
      self->ws_.text(true);
      co_await self->ws_.async_write(asio::buffer(message), token);
      self->queued_ -= message.size();
    }
    if (!ec && self->close_code_ && !self->close_sent_) {
      self->close_sent_ = true;
      ws::close_reason reason(static_cast<ws::close_code>(*self->close_code_), self->close_reason_);
      co_await self->ws_.async_close(reason, token);
    }
    if (ec) {
      self->closing_ = true;
      self->outbox_.clear();
      self->cut_now();
    } else if (self->close_sent_) {
      self->finish_close();
    }
    self->writing_ = false;
    // Messages queued while the last write ran.
    if (!ec && (!self->outbox_.empty() || (self->close_code_ && !self->close_sent_))) self->kick();
  }

  // On the strand: the close handshake is over (or the socket cut); wakes the read loop.
  void finish_close() {
    close_finished_ = true;
    close_done_.cancel();
  }

  ws::stream<beast::tcp_stream> ws_;
  const WebSocketOptions& options_;
  asio::any_io_executor strand_;  // the connection's strand, shared with the read loop
  std::atomic<bool> closing_{false};
  std::atomic<uint64_t> queued_{0};
  std::mutex incoming_mu_;
  std::vector<std::string> incoming_;  // guarded by incoming_mu_
  bool incoming_posted_ = false;       // guarded by incoming_mu_
  // On the strand only:
  std::deque<std::string> outbox_;
  bool writing_ = false;
  std::optional<uint16_t> close_code_;
  std::string close_reason_;
  bool close_sent_ = false;
  asio::steady_timer close_done_;  // never expires; cancelled by finish_close()
  bool close_finished_ = false;
};

std::shared_ptr<WsConnection> adopt(UpgradedSocket& socket, const WebSocketOptions& options) {
  auto conn = std::make_shared<WsConnection>(std::move(socket.stream), options);
  conn->head = std::move(socket.head);
  return conn;
}

asio::awaitable<void> serve_websocket(const std::shared_ptr<WsConnection>& connection,
                                      const std::shared_ptr<WebSocketSession>& session, asio::thread_pool& pool) {
  return connection->serve(session, pool);
}

void close_for_shutdown(const std::shared_ptr<WsConnection>& connection) {
  if (connection) connection->close(kCloseGoingAway, "Der Server wird beendet.");
}

void cut(const std::shared_ptr<WsConnection>& connection) {
  if (connection) connection->abort();
}

}  // namespace velkor::http::detail
