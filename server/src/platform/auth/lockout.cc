/*
 * Computes lockouts on a copied AttemptState. record_failure counts failures within the policy
 * window and sets locked_until; wait_seconds reads how long that lock still runs.
 */
#include "platform/auth/lockout.h"

#include <algorithm>

namespace velkor::auth {

long long wait_seconds(const AttemptState& state, TimePoint now) {
  if (!state.locked_until || *state.locked_until <= now) return 0;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*state.locked_until - now).count();
  // Partial seconds round up: 1 ms left gives 1, and 1000 ms gives 1.
  return (left + 999) / 1000;
}

AttemptState record_failure(AttemptState state, TimePoint now, const LockoutPolicy& policy) {
  if (!state.first_failure || now - *state.first_failure > policy.window) {
    state.failures = 0;
    state.first_failure = now;
  }
  ++state.failures;
  if (state.failures >= policy.threshold) {
    // The lock doubles per failure past the threshold, with at most 20 doublings, and is then
    // clamped to longest_lock. With 60 s and 900 s, failures five to nine give 60, 120, 240, 480
    // and 900.
    int doublings = std::min(state.failures - policy.threshold, 20);
    auto lock = std::min<std::chrono::seconds>(policy.first_lock * (1LL << doublings), policy.longest_lock);
    state.locked_until = now + lock;
  }
  return state;
}

}  // namespace velkor::auth
