// Inside the transport only (with http_server.cc the one other place that names Asio
// types): a connection that left HTTP for WebSocket. The HTTP session hands its socket
// over after a successful upgrade decision and keeps a WsConnection to close it when
// the server stops.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <memory>

#include "platform/http/http_server.h"
#include "platform/http/websocket.h"

namespace velkor::http::detail {

class WsConnection;

struct UpgradedSocket {
  boost::beast::tcp_stream stream;
  boost::beast::http::request<boost::beast::http::string_body> head;
};

// Takes the socket over (the session keeps the result, so that stop() can reach it).
std::shared_ptr<WsConnection> adopt(UpgradedSocket& socket, const WebSocketOptions& options);

// Accepts the upgrade and serves the connection until it ends; the session's callbacks
// run on `pool`. Runs on the connection's strand; both pointers must outlive it.
boost::asio::awaitable<void> serve_websocket(const std::shared_ptr<WsConnection>& connection,
                                             const std::shared_ptr<WebSocketSession>& session,
                                             boost::asio::thread_pool& pool);

// From stop(): a close frame with 1001 now (graceful), or cut the socket (grace over).
void close_for_shutdown(const std::shared_ptr<WsConnection>& connection);
void cut(const std::shared_ptr<WsConnection>& connection);

}  // namespace velkor::http::detail
