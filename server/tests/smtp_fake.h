// A mail server on loopback for tests: enough SMTP (no TLS, no sign-in) for the
// server's mailer to hand over messages, which land in `messages()`. Serves on a
// thread of its own until destroyed. Thread-safe.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velkor::testing {

class SmtpFake {
 public:
  SmtpFake();
  ~SmtpFake();
  uint16_t port() const { return port_; }
  // The DATA of every accepted message (headers and body, CR LF).
  std::vector<std::string> messages() const;

 private:
  void serve();
  void talk(int fd);
  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mu_;
  std::vector<std::string> messages_;
  std::thread thread_;
};

}  // namespace velkor::testing
