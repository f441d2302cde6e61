// Failed sign-ins and the waiting time they earn, per account and per network
// address. A pure engine over a small state record; the caller stores the state.
#pragma once

#include <chrono>
#include <optional>

namespace velkor::auth {

using TimePoint = std::chrono::system_clock::time_point;

struct AttemptState {
  int failures = 0;
  std::optional<TimePoint> first_failure;
  std::optional<TimePoint> locked_until;
};

struct LockoutPolicy {
  int threshold = 5;                     // failures before the first lock
  std::chrono::seconds window{15 * 60};  // failures older than this are forgotten
  std::chrono::seconds first_lock{60};   // doubles with every further failure
  std::chrono::seconds longest_lock{15 * 60};
};

inline constexpr LockoutPolicy kAccountPolicy{5, std::chrono::seconds(900), std::chrono::seconds(60),
                                              std::chrono::seconds(900)};
inline constexpr LockoutPolicy kAddressPolicy{20, std::chrono::seconds(900), std::chrono::seconds(60),
                                              std::chrono::seconds(900)};

// Whole seconds still to wait (rounded up), 0 when a try is allowed.
long long wait_seconds(const AttemptState& state, TimePoint now);

// The state after one more failure at `now`.
AttemptState record_failure(AttemptState state, TimePoint now, const LockoutPolicy& policy);

}  // namespace velkor::auth
