// libFuzzer target: any bytes a client sends after a successful WebSocket upgrade,
// through the real transport (an HttpServer on loopback, started once) to a session
// that echoes each text message. The client half-closes after its bytes and reads
// until the server ends the connection, so every input ends at the server's own
// decision: a message too big, a binary frame, a protocol error, or end of input.
// Finds crashes, hangs and sanitizer reports; the answers are not checked.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/http/http_server.h"

namespace {

using namespace velkor::http;

class Echo final : public WebSocketSession {
 public:
  void on_open(std::shared_ptr<WebSocketPeer> peer) override { peer_ = std::move(peer); }
  void on_text(std::string_view message) override {
    // "bye" lets the fuzzer reach the server's own close as well.
    if (message == "bye")
      peer_->close(kCloseNormal, "Tschüss.");
    else
      peer_->send_text(std::string(message));
  }
  void on_close() override { peer_.reset(); }

 private:
  std::shared_ptr<WebSocketPeer> peer_;
};

uint16_t start_server() {
  HttpServerOptions o;
  o.access_log = [](std::string_view) {};
  o.error_log = [](std::string_view) {};
  o.websocket.max_message_bytes = 1024;  // small, so that the limit is within reach
  o.upgrade = [](const HttpRequest&) { return UpgradeDecision{std::make_shared<Echo>(), {}}; };
  static HttpServer server(o, [](const HttpRequest&) {
    HttpResponse none;
    none.status = 404;
    return none;
  });
  auto port = server.start();
  if (!port) {
    std::fprintf(stderr, "websocket_fuzz: %s\n", port.error().message.c_str());
    std::abort();
  }
  return *port;
}

// libFuzzer's alarm for -timeout interrupts blocking calls: those are simply repeated.
bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

ssize_t receive(int fd, char* buf, size_t size) {
  ssize_t n;
  do n = ::recv(fd, buf, size, 0);
  while (n < 0 && errno == EINTR);
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint16_t port = start_server();
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) std::abort();
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) std::abort();

  const std::string_view upgrade =
      "GET /realtime/v1/websocket HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
  std::string head;
  char buf[4096];
  if (send_all(fd, upgrade)) {
    // The 101 answer first, so that the input meets the frame reader, not the HTTP parser.
    while (head.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = receive(fd, buf, 1);
      if (n <= 0) {
        std::fprintf(stderr, "websocket_fuzz: %s\n", n < 0 ? std::strerror(errno) : "end of stream");
        break;
      }
      head.append(buf, static_cast<size_t>(n));
    }
  }
  if (head.rfind("HTTP/1.1 101", 0) != 0) {
    std::fprintf(stderr, "websocket_fuzz: no upgrade: %s\n", head.c_str());
    std::abort();
  }
  (void)send_all(fd, std::string_view(reinterpret_cast<const char*>(data), size));
  ::shutdown(fd, SHUT_WR);
  while (receive(fd, buf, sizeof buf) > 0) {
  }
  ::close(fd);
  return 0;
}
