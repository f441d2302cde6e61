// One running program per user session. The first start claims the instance and
// listens; a later start finds it, asks it to bring its window forward and ends.
// Linux: an abstract Unix socket named after the application id and the session's
// runtime folder, so nothing is left behind when the program dies, and a caller of
// another user id is ignored. Not thread-safe; the event loop polls `fd()`.
#pragma once

#include <memory>
#include <string>

#include "common/result.h"

namespace velkor::desktop {

class SingleInstance {
 public:
  enum class Outcome { kFirst, kHandedOver };

  // Claims the instance, or hands over to the running one (which then gets a call of
  // poll() answering true). Error "instance" when neither works.
  static Result<std::unique_ptr<SingleInstance>> claim(const std::string& name, Outcome& outcome);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // The listening descriptor, to be watched for readability.
  int fd() const { return fd_; }
  // Accepts pending hand-overs; true when at least one second start asked to be shown.
  bool poll();
  // Stops listening (before a restart, so the new process can claim the instance).
  void release();

 private:
  explicit SingleInstance(int fd) : fd_(fd) {}
  int fd_;
};

// The instance name for this session: application id, user id and runtime folder.
std::string instance_name(const std::string& app_id, const std::string& runtime_dir, unsigned uid);

}  // namespace velkor::desktop
