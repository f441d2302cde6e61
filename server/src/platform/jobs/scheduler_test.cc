// The scheduler on a FixedClock: when jobs are due, one run at a time per job, what a
// run records, and that a clock jump runs a job once rather than once per missed turn.
#include "platform/jobs/scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>

namespace velkor::jobs {
namespace {

using namespace std::chrono_literals;

// Collects start and end events in order under its own mutex, since job threads report
// concurrently.
class MemoryLog final : public RunLog {
 public:
  void started(const JobRun& run) override {
    std::lock_guard lock(mu);
    events.push_back("start " + run.job);
  }
  void finished(const JobRun& run) override {
    std::lock_guard lock(mu);
    events.push_back("end " + run.job + (run.result == JobRun::Result::Ok ? " ok" : " failed: " + run.error));
  }
  std::mutex mu;
  std::vector<std::string> events;
};

const TimePoint kStart = std::chrono::sys_days(std::chrono::year(2026) / 12 / 14) + 9h;

class SchedulerTest : public ::testing::Test {
 protected:
  FixedClock clock{kStart};
  MemoryLog log;
  // Declared after clock and log, so it is destroyed first, and its destructor's stop() waits for
  // jobs before the objects they use go away.
  Scheduler scheduler{clock, log};
};

TEST_F(SchedulerTest, RunsWhenDueAndRecordsEachRun) {
  int runs = 0;
  scheduler.add({"shop-bestellungen", Schedule::every(10min), [&](const JobContext&) -> Status {
                   ++runs;
                   return ok_status();
                 }});
  scheduler.add({"gebuehren", Schedule::every(6h), [&](const JobContext& ctx) -> Status {
                   // The job sees the injected time.
                   EXPECT_EQ(ctx.clock.now(), kStart + 6h);
                   return make_error("provider", "Anbieter antwortet nicht", "HTTP 503");
                 }});
  // add() set the first turns to kStart+10min and kStart+6h, so nothing is due yet.
  EXPECT_TRUE(scheduler.run_due().empty());
  clock.advance(9min);
  EXPECT_TRUE(scheduler.run_due().empty());
  clock.advance(1min);
  EXPECT_EQ(scheduler.run_due(), std::vector<std::string>{"shop-bestellungen"});
  scheduler.wait_idle();
  // The run at kStart+10min counts the next turn from then.
  EXPECT_EQ(scheduler.next_due("shop-bestellungen"), kStart + 20min);

  clock.set(kStart + 6h);
  // At kStart+6h both jobs are due, listed in name order from the std::map.
  EXPECT_EQ(scheduler.run_due(), (std::vector<std::string>{"gebuehren", "shop-bestellungen"}));
  scheduler.wait_idle();
  EXPECT_EQ(runs, 2);

  auto failed = scheduler.runs("gebuehren");
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].result, JobRun::Result::Failed);
  EXPECT_EQ(failed[0].started, kStart + 6h);
  // The clock stands still while the job runs, so ended equals started.
  EXPECT_EQ(failed[0].ended, kStart + 6h);
  EXPECT_EQ(failed[0].error, "Anbieter antwortet nicht (HTTP 503)");
  EXPECT_EQ(scheduler.runs("shop-bestellungen").back().result, JobRun::Result::Ok);
}

TEST_F(SchedulerTest, AJobStillRunningSkipsItsTurn) {
  std::promise<void> release;
  // gate holds the first run open so that the next turns find the job running.
  std::shared_future<void> gate = release.get_future().share();
  std::atomic<int> running{0}, most{0}, runs{0};
  scheduler.add({"langsam", Schedule::every(1min), [&](const JobContext&) -> Status {
                   most = std::max(most.load(), ++running);
                   gate.wait();
                   --running;
                   ++runs;
                   return ok_status();
                 }});
  clock.advance(1min);
  EXPECT_EQ(scheduler.run_due().size(), 1u);
  for (int i = 0; i < 3; ++i) {
    clock.advance(1min);
    // Each skipped turn still moves next on by one minute.
    EXPECT_TRUE(scheduler.run_due().empty()) << "turn " << i;
  }
  release.set_value();
  scheduler.wait_idle();
  EXPECT_EQ(runs, 1);
  // most counts concurrent runs, so 1 shows the turns never overlapped.
  EXPECT_EQ(most, 1);
  clock.advance(1min);
  EXPECT_EQ(scheduler.run_due().size(), 1u);
  scheduler.wait_idle();
  EXPECT_EQ(runs, 2);
}

TEST_F(SchedulerTest, AClockJumpRunsOnceAndAnExceptionIsAFailedRun) {
  int runs = 0;
  scheduler.add({"stündlich", Schedule::every(1h), [&](const JobContext&) -> Status {
                   if (++runs == 2) throw std::runtime_error("kaputt");
                   return ok_status();
                 }});
  // 72 turns are missed at once; run_due() starts one run.
  clock.advance(72h);
  EXPECT_EQ(scheduler.run_due().size(), 1u);
  scheduler.wait_idle();
  EXPECT_TRUE(scheduler.run_due().empty());
  // next counts from the time of the jump, kStart+72h, plus one hour.
  EXPECT_EQ(scheduler.next_due("stündlich"), kStart + 73h);
  clock.advance(1h);
  scheduler.run_due();
  scheduler.wait_idle();
  // The second run throws; its exception becomes a failed run whose error has "Ausnahme: " before
  // the message.
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(log.events, (std::vector<std::string>{"start stündlich", "end stündlich ok", "start stündlich",
                                                  "end stündlich failed: Ausnahme: kaputt"}));
}

TEST(Schedule, DailyAtALocalTime) {
  // TZ is saved here and restored at the end so that other tests keep the process's time zone.
  const char* was = std::getenv("TZ");
  std::string saved = was ? was : "";
  ::setenv("TZ", "Europe/Berlin", 1);
  ::tzset();
  // 14 Dec 2026, 09:00 UTC is 10:00 in Berlin: 04:30 comes tomorrow (03:30 UTC).
  auto nightly = Schedule::daily_at(4, 30);
  EXPECT_EQ(nightly.next_after(kStart), kStart + 18h + 30min);
  // In summer (UTC+2) the same local time is an hour earlier in UTC.
  TimePoint june = std::chrono::sys_days(std::chrono::year(2026) / 6 / 1) + 0h;
  // At 00:00 UTC Berlin is at 02:00 summer time, so 04:30 local is still ahead the same day, at
  // 02:30 UTC.
  EXPECT_EQ(nightly.next_after(june), june + 2h + 30min);
  // An interval schedule ignores TZ and just adds the interval.
  EXPECT_EQ(Schedule::every(10min).next_after(kStart), kStart + 10min);
  if (was)
    ::setenv("TZ", saved.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

}  // namespace
}  // namespace velkor::jobs
