/*
 * Checks the account policy's lock timing and the forgetting of old failures, using a fixed start
 * time.
 */
#include "platform/auth/lockout.h"

#include <gtest/gtest.h>

namespace velkor::auth {
namespace {

using std::chrono::seconds;

TEST(Lockout, LocksAfterTheThresholdAndDoublesUpToTheLongestLock) {
  TimePoint t0(seconds(1'800'000'000));
  AttemptState s;
  for (int i = 0; i < 4; ++i) s = record_failure(s, t0, kAccountPolicy);
  EXPECT_EQ(wait_seconds(s, t0), 0);  // four failures: still allowed
  s = record_failure(s, t0, kAccountPolicy);
  EXPECT_EQ(wait_seconds(s, t0), 60);
  EXPECT_EQ(wait_seconds(s, t0 + std::chrono::milliseconds(59'001)), 1);  // rounded up
  EXPECT_EQ(wait_seconds(s, t0 + seconds(60)), 0);
  // The sixth failure, one past the threshold, doubles the lock to 120 seconds, counted from this
  // failure's time.
  s = record_failure(s, t0 + seconds(61), kAccountPolicy);
  EXPECT_EQ(wait_seconds(s, t0 + seconds(61)), 120);
  for (int i = 0; i < 10; ++i) s = record_failure(s, t0 + seconds(62), kAccountPolicy);
  // Ten more failures would give 60 times 2 to the 11th seconds, so the wait shows the 900-second
  // cap.
  EXPECT_EQ(wait_seconds(s, t0 + seconds(62)), 900);
}

TEST(Lockout, OldFailuresAreForgotten) {
  TimePoint t0(seconds(1'800'000'000));
  AttemptState s;
  for (int i = 0; i < 4; ++i) s = record_failure(s, t0, kAccountPolicy);
  // 901 seconds lies beyond the 900-second window, so the count restarts at one.
  s = record_failure(s, t0 + seconds(901), kAccountPolicy);
  EXPECT_EQ(s.failures, 1);
  EXPECT_EQ(wait_seconds(s, t0 + seconds(901)), 0);
}

}  // namespace
}  // namespace velkor::auth
