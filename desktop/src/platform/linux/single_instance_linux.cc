// POSIX part of the single instance; no GTK here, so the handover is tested without a window.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "platform/single_instance.h"

namespace velkor::desktop {
namespace {

// The exact bytes a second start sends and poll() compares; the trailing newline is part of the
// match, but the terminating zero is never sent.
constexpr char kHello[] = "zeigen\n";

// Builds a Linux abstract address: sun_path[0] stays zero from the value-initialisation, and len
// counts only the bytes used, because an abstract name is that exact byte run with no terminator.
// A 20-byte name gives len = offsetof(sun_path) + 21.
sockaddr_un address_for(const std::string& name, socklen_t& len) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // Abstract namespace: a leading zero byte; the name is cut to fit.
  size_t n = std::min(name.size(), sizeof(addr.sun_path) - 1);
  std::memcpy(addr.sun_path + 1, name.data(), n);
  len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
  return addr;
}

// Sends the hello and waits up to five seconds for the running instance's answer.
bool hand_over(int fd) {
  // MSG_NOSIGNAL turns a peer that has already closed into a failed send instead of a signal; a
  // short send also counts as failure.
  if (::send(fd, kHello, sizeof kHello - 1, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof kHello - 1)) return false;
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 5000) <= 0) return false;
  char buf[8];
  // Any byte counts as the answer; recv returning 0 means the listener closed without answering,
  // which poll() does for a foreign user or a wrong hello.
  return ::recv(fd, buf, sizeof buf, 0) > 0;
}

}  // namespace

std::string instance_name(const std::string& app_id, const std::string& runtime_dir, unsigned uid) {
  std::string key = std::to_string(uid) + ":" + runtime_dir;
  return app_id + "/" + std::to_string(std::hash<std::string>{}(key));
}

Result<std::unique_ptr<SingleInstance>> SingleInstance::claim(const std::string& name, Outcome& outcome) {
  socklen_t len;
  sockaddr_un addr = address_for(name, len);
  // Binding fails while another socket holds the name; each failed hand-over waits 100 ms and
  // retries, for three rounds in all.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // The listener is non-blocking so that poll()'s accept loop ends once the queue is empty.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return make_error("instance", "", std::strerror(errno));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0 && ::listen(fd, 8) == 0) {
      outcome = Outcome::kFirst;
      return std::unique_ptr<SingleInstance>(new SingleInstance(fd));
    }
    ::close(fd);
    // The client stays blocking, so hand_over() relies on its own five-second poll for the
    // timeout.
    int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (client < 0) return make_error("instance", "", std::strerror(errno));
    bool connected = ::connect(client, reinterpret_cast<sockaddr*>(&addr), len) == 0;
    bool handed = connected && hand_over(client);
    ::close(client);
    if (handed) {
      outcome = Outcome::kHandedOver;
      // A handed-over start gets a null pointer; outcome is written only on these two success
      // paths.
      return std::unique_ptr<SingleInstance>();
    }
    // The other one was just ending; try to become the first again.
    ::usleep(100 * 1000);
  }
  return make_error("instance", "", "die laufende Instanz antwortet nicht");
}

SingleInstance::~SingleInstance() { release(); }

// Can be called more than once; with fd_ at -1, later poll() calls find nothing to accept and
// answer false.
void SingleInstance::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool SingleInstance::poll() {
  bool asked = false;
  for (;;) {
    // Loops until accept4 fails, usually because the non-blocking listener has no connection
    // pending.
    int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) break;
    ucred cred{};
    socklen_t cred_len = sizeof cred;
    // The peer's uid comes from the kernel, so a caller under another user id is closed without
    // "ok\n" even if it sends the right hello.
    bool same_user = ::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &cred, &cred_len) == 0 && cred.uid == ::getuid();
    pollfd p{client, POLLIN, 0};
    char buf[16] = {};
    if (same_user && ::poll(&p, 1, 500) > 0 && ::recv(client, buf, sizeof buf - 1, 0) > 0 &&
        std::strncmp(buf, kHello, sizeof kHello - 1) == 0) {
      asked = true;
      (void)::send(client, "ok\n", 3, MSG_NOSIGNAL);
    }
    ::close(client);
  }
  return asked;
}

}  // namespace velkor::desktop
