#include "server/tests/smtp_fake.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velkor::testing {

SmtpFake::SmtpFake() {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port, and getsockname below reads back the one it chose
  // for port().
  addr.sin_port = 0;
  ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::listen(listener_, 8);
  socklen_t len = sizeof addr;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { serve(); });
}

SmtpFake::~SmtpFake() {
  stop_ = true;
  thread_.join();
  ::close(listener_);
}

std::vector<std::string> SmtpFake::messages() const {
  std::lock_guard lock(mu_);
  return messages_;
}

void SmtpFake::serve() {
  while (!stop_) {
    pollfd p{listener_, POLLIN, 0};
    // The 50 ms timeout makes the loop recheck stop_ regularly instead of blocking in accept until
    // another client arrives.
    if (::poll(&p, 1, 50) <= 0) continue;
    const int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0) continue;
    talk(fd);
    ::close(fd);
  }
}

void SmtpFake::talk(int fd) {
  const auto say = [fd](const std::string& line) {
    const std::string out = line + "\r\n";
    (void)!::write(fd, out.data(), out.size());
  };
  say("220 fake ESMTP");
  std::string buffer;
  bool in_data = false;
  char chunk[4096];
  for (;;) {
    if (in_data) {
      // For example, "Subject: x\r\n\r\nhi\r\n.\r\n" is stored as "Subject: x\r\n\r\nhi", and the
      // five terminator bytes are then erased.
      const size_t end = buffer.find("\r\n.\r\n");
      if (end != std::string::npos) {
        {
          std::lock_guard lock(mu_);
          messages_.push_back(buffer.substr(0, end));
        }
        buffer.erase(0, end + 5);
        in_data = false;
        say("250 OK");
        continue;
      }
    } else if (const size_t eol = buffer.find("\r\n"); eol != std::string::npos) {
      const std::string line = buffer.substr(0, eol);
      buffer.erase(0, eol + 2);
      const std::string verb = line.substr(0, 4);
      if (verb == "DATA") {
        in_data = true;
        say("354 go ahead");
      } else if (verb == "QUIT") {
        say("221 bye");
        return;
      } else {
        say("250 OK");
      }
      continue;
    }
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) return;
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) return;
    buffer.append(chunk, static_cast<size_t>(n));
  }
}

}  // namespace velkor::testing
