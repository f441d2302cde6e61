/*
 * Exercises claim(), poll() and release() against real abstract sockets in one process. Names are
 * built with the process id in the uid slot, so test processes running at the same time get
 * different addresses.
 */
#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

namespace velkor::desktop {
namespace {

std::string test_name(const char* which) {
  return instance_name("de.velkor.test", std::string("/tmp/") + which, static_cast<unsigned>(::getpid()));
}

TEST(SingleInstance, ASecondStartHandsOverAndTheFirstIsAsked) {
  SingleInstance::Outcome first_outcome;
  auto first = SingleInstance::claim(test_name("handover"), first_outcome);
  ASSERT_TRUE(first.ok()) << first.error().detail;
  ASSERT_EQ(first_outcome, SingleInstance::Outcome::kFirst);
  EXPECT_FALSE((*first)->poll());  // nobody asked yet

  // The second start waits for the answer, so the first polls meanwhile.
  auto second = std::async(std::launch::async, [] {
    SingleInstance::Outcome outcome;
    auto r = SingleInstance::claim(test_name("handover"), outcome);
    return r.ok() && outcome == SingleInstance::Outcome::kHandedOver && !*r;
  });
  bool asked = false;
  // Up to 200 polls 10 ms apart, about two seconds, well inside the second start's five-second
  // wait.
  for (int i = 0; i < 200 && !asked; ++i) {
    asked = (*first)->poll();
    if (!asked) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(asked);
  EXPECT_TRUE(second.get());
}

TEST(SingleInstance, ReleasedOrOtherSessionsDoNotCount) {
  SingleInstance::Outcome outcome;
  auto a = SingleInstance::claim(test_name("session-a"), outcome);
  ASSERT_EQ(outcome, SingleInstance::Outcome::kFirst);
  // The different folder hashes to a different name; b keeps its name bound until the end of the
  // test.
  auto b = SingleInstance::claim(test_name("session-b"), outcome);
  EXPECT_EQ(outcome, SingleInstance::Outcome::kFirst);  // another runtime folder, another session
  (*a)->release();
  // Abstract names vanish when the last descriptor closes, so no file has to be removed before
  // claiming again.
  auto again = SingleInstance::claim(test_name("session-a"), outcome);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(outcome, SingleInstance::Outcome::kFirst);  // a restart can claim at once
}

}  // namespace
}  // namespace velkor::desktop
