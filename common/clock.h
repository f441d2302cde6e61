// The clock as an injected service: "today" decides invoice dates, dunning and tax
// periods, so engines take a Clock& and tests pass a FixedClock. SystemClock is
// stateless; FixedClock is for one test thread at a time.
#pragma once

#include <chrono>

namespace velkor {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::system_clock::time_point now() const = 0;
};

class SystemClock final : public Clock {
 public:
  std::chrono::system_clock::time_point now() const override { return std::chrono::system_clock::now(); }
};

// The one system clock of a program, for its composition root to bind.
inline const Clock& system_clock() {
  static const SystemClock clock;
  return clock;
}

class FixedClock final : public Clock {
 public:
  explicit FixedClock(std::chrono::system_clock::time_point at) : at_(at) {}
  std::chrono::system_clock::time_point now() const override { return at_; }
  void set(std::chrono::system_clock::time_point at) { at_ = at; }
  void advance(std::chrono::system_clock::duration by) { at_ += by; }

 private:
  std::chrono::system_clock::time_point at_;
};

}  // namespace velkor
