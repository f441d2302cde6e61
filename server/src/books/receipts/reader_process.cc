/*
 * Runs receipt decoding jobs in a separate child process. The child is spawned with one end of a
 * Unix socket pair as its standard input and output. run() holds the mutex for the whole job: it
 * replaces the child after kJobsPerChild jobs or starts one when none runs, writes one JSON header
 * line carrying the byte count followed by the raw bytes, then polls for a single
 * newline-terminated JSON answer until a wall-clock deadline. A child that leaves its answer
 * unfinished is reaped or killed, and its wait status becomes a German reason through reason_of
 * and unreadable. start and stop share pid_, fd_ and jobs_ and expect the caller to hold mu_.
 */
#include "books/receipts/reader_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <filesystem>

#include "common/json_reader.h"

extern char** environ;

namespace velkor::books::receipts {
namespace {

// Cap on the answer collected from one job; once more than 64 MiB have been read the child is
// killed and the job fails with "Antwort zu groß".
constexpr size_t kMaxAnswerBytes = 64u * 1024 * 1024;

// Places the child binary beside the running executable by resolving /proc/self/exe; if that link
// cannot be read, the bare name is used, and posix_spawn takes it as a path relative to the
// working directory rather than searching PATH.
std::string default_program() {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "velkor-server";
  return (self.parent_path() / "velkor-server").string();
}

// Loops over partial sends until every byte is written. MSG_NOSIGNAL turns a peer that has gone
// into an error instead of a SIGPIPE to the server. A failed or zero-byte send returns false.
bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// The timeout takes precedence over the wait status. SIGXCPU and SIGKILL are both reported as
// running out of CPU time, and exit code 3 as running out of memory.
std::string reason_of(int status, bool timed_out) {
  if (timed_out) return "Zeitgrenze überschritten";
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    if (sig == SIGXCPU || sig == SIGKILL) return "Rechenzeit überschritten";
    return "das Leseprogramm ist abgestürzt, Signal " + std::to_string(sig);
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 3) return "zu viel Speicher nötig";
  return "das Leseprogramm endete unerwartet";
}

}  // namespace

// Wraps a short reason into the user-facing message under code beleg_unlesbar, with the detail
// kept apart from the message text.
Error unreadable(const std::string& reason, const std::string& detail) {
  return make_error("beleg_unlesbar",
                    "Der Beleg ließ sich nicht lesen (" + reason +
                        "). Bitte die Werte von Hand eintragen — der Beleg ist gespeichert.",
                    detail);
}

ReaderProcess::ReaderProcess(std::string program, ReaderLimits limits)
    : program_(program.empty() ? default_program() : std::move(program)), limits_(limits) {}

// Taking the lock first makes destruction wait for a running job before the child is killed.
ReaderProcess::~ReaderProcess() {
  std::lock_guard<std::mutex> lock(mu_);
  stop();
}

// The child end is dup2'd onto descriptors 0 and 1, which clears SOCK_CLOEXEC on those copies so
// the child keeps them, and stderr goes to /dev/null. The job limits travel as arguments, for
// example memory_mb 768 becomes "--speicher-mb 768".
Status ReaderProcess::start() {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
    return unreadable("kein Leseprozess", "socketpair failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const std::string mem = std::to_string(limits_.memory_mb), cpu = std::to_string(limits_.cpu_seconds);
  std::vector<std::string> args{program_, "belegleser", "--speicher-mb", mem, "--cpu-s", cpu};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn reports failure through its return value, not errno, so that number is what ends
  // up in the detail.
  const int spawned = ::posix_spawn(&pid, program_.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (spawned != 0) {
    ::close(fds[0]);
    return unreadable("kein Leseprozess", "spawn " + program_ + ": " + std::to_string(spawned));
  }
  pid_ = pid;
  fd_ = fds[0];
  jobs_ = 0;
  return ok_status();
}

// Can be called with no child: it only closes and kills what is set. SIGKILL is followed by
// waitpid, retried on EINTR, so no zombie is left behind.
void ReaderProcess::stop() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
}

Result<Json> ReaderProcess::run(const Json& job, std::string_view bytes) {
  std::lock_guard<std::mutex> lock(mu_);
  // After kJobsPerChild jobs the child is replaced before the next job runs; start() then resets
  // jobs_ to 0.
  if (pid_ > 0 && jobs_ >= kJobsPerChild) stop();
  if (pid_ <= 0)
    if (auto st = start(); !st) return st.error();
  ++jobs_;

  Json header = job;
  // laenge tells the child how many raw bytes follow the header line.
  header["laenge"] = bytes.size();
  // The && means the bytes are sent only after the header went through; if either send fails, sent
  // is false and the read loop is skipped.
  const bool sent = send_all(fd_, header.dump() + "\n") && send_all(fd_, bytes);

  // The answer is one line; the child holds nothing back after it.
  std::string answer;
  bool timed_out = false, too_long = false, complete = false;
  // One deadline covers the whole answer, however many reads it takes.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits_.wall_seconds);
  char buf[65536];
  while (sent && !complete) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      timed_out = true;
      break;
    }
    pollfd p{fd_, POLLIN, 0};
    // The poll timeout is the remaining time in milliseconds, capped to INT_MAX.
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, INT_MAX)));
    if (ready < 0 && errno == EINTR) continue;
    // A poll that times out loops back, where left is now 0 or less and the job is marked
    // timed_out.
    if (ready == 0) continue;
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // Zero means end-of-file: the child exited before ending its line.
    if (n <= 0) break;
    answer.append(buf, static_cast<size_t>(n));
    complete = !answer.empty() && answer.back() == '\n';
    if (answer.size() > kMaxAnswerBytes) {
      too_long = true;
      break;
    }
  }
  if (!complete) {
    // Crashed, killed by its limits, too slow or too talkative: end it and say why.
    int status = 0;
    // On end-of-file, a read error or a failed send the child is already gone or going, so it is
    // only reaped to get its status; after a timeout or an oversized answer it is still alive and
    // is killed through stop().
    if (!timed_out && !too_long) {
      ::close(fd_);
      fd_ = -1;
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      pid_ = -1;
    } else {
      stop();
    }
    if (too_long) return unreadable("Antwort zu groß");
    return unreadable(reason_of(status, timed_out), sent ? "" : "job not fully sent");
  }
  auto parsed = read_json(answer, 16);
  // Invalid JSON or a non-object leaves the stream's state unknown, so the child is killed.
  if (!parsed || !parsed->is_object()) {
    stop();
    return unreadable("Antwort unlesbar");
  }
  // A refusal from the child ({"ok": false}) is passed on with its own code, message and detail,
  // and defaults fill any that are missing; the child stays running for the next job.
  if (!parsed->value("ok", false))
    return make_error(parsed->value("code", "beleg_unlesbar"),
                      parsed->value("meldung", "Der Beleg ließ sich nicht lesen."), parsed->value("detail", ""));
  return *parsed;
}

}  // namespace velkor::books::receipts
