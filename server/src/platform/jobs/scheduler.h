// The backend's own jobs (shop orders every 10 minutes, advertising costs nightly, …):
// each runs on its schedule, never twice at the same time, and every run leaves a
// record (start, end, result, error). Time comes from the injected Clock, so tests
// drive a FixedClock and call run_due() themselves. Thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/clock.h"
#include "common/result.h"
#include "platform/db/database.h"

namespace velkor::jobs {

using TimePoint = std::chrono::system_clock::time_point;

// When a job is due: every fixed interval, or daily at a time of day in the server's
// local time zone (TZ). Plain value.
class Schedule {
 public:
  static Schedule every(std::chrono::seconds interval);
  static Schedule daily_at(int hour, int minute);
  // The first moment strictly after `t` at which the job is due.
  TimePoint next_after(TimePoint t) const;

 private:
  std::chrono::seconds interval_{0};
  int hour_ = -1, minute_ = 0;
};

struct JobContext {
  db::Database* database = nullptr;  // null in tests that need none
  const Clock& clock;
};

struct Job {
  std::string name;
  Schedule schedule;
  // Runs on a thread of its own. An error (or an exception) marks the run failed.
  std::function<Status(const JobContext&)> run;
};

struct JobRun {
  enum class Result { Running, Ok, Failed };
  std::string id;
  std::string job;
  TimePoint started;
  std::optional<TimePoint> ended;
  Result result = Result::Running;
  std::string error;  // message and detail of a failed run
};

// Where run records go. Called from the scheduler's and the jobs' threads.
class RunLog {
 public:
  virtual ~RunLog() = default;
  virtual void started(const JobRun& run) = 0;
  virtual void finished(const JobRun& run) = 0;
};

// Keeps the records in the table job_runs. Runs left "running" by a stopped server
// are marked "abandoned" when it is built.
class DatabaseRunLog final : public RunLog {
 public:
  explicit DatabaseRunLog(db::Database& database);
  void started(const JobRun& run) override;
  void finished(const JobRun& run) override;
  // Called after a failed run is recorded (the error book hears of it). Set before the
  // scheduler starts.
  std::function<void(db::Database&, const JobRun&)> on_failed;

 private:
  db::Database& database_;
};

class Scheduler {
 public:
  Scheduler(const Clock& clock, RunLog& log, db::Database* database = nullptr);
  ~Scheduler();  // stop()
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Registers a job; its first run is due at schedule.next_after(now).
  void add(Job job);

  // Starts every job that is due now and not running. A job still running when it is
  // due again skips that turn; after a long pause (a clock jump) a job runs once, not
  // once per missed turn. Returns the names of the jobs started.
  std::vector<std::string> run_due();

  // Runs a job now, whether due or not, and waits for its end; its schedule stays as it
  // is. For test installations (app/test_functions.h). Errors "job_unknown",
  // "job_running" (the job runs already), "job_stopped"; a failed run is no error: its
  // result says so.
  Result<JobRun> run_now(const std::string& job);

  // A background thread that calls run_due() every `tick` until stop().
  void start(std::chrono::milliseconds tick = std::chrono::seconds(1));
  // Ends the background thread and waits for running jobs.
  void stop();
  // Waits until no job runs.
  void wait_idle();

  std::optional<TimePoint> next_due(const std::string& job) const;
  // The runs of this scheduler's lifetime, oldest first (at most the last 100 per job).
  std::vector<JobRun> runs(const std::string& job) const;

 private:
  struct Entry {
    Job job;
    TimePoint next;
    bool running = false;
    std::vector<JobRun> history;
  };
  // Marks the entry running and starts the run on a thread of its own; mu_ held. The run's id.
  std::string begin(const std::string& name, Entry& entry, TimePoint now);
  void execute(Entry& entry, JobRun run);

  const Clock& clock_;
  RunLog& log_;
  db::Database* database_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::map<std::string, Entry> entries_;  // guarded by mu_
  int running_ = 0;                       // guarded by mu_
  bool stopping_ = false;                 // guarded by mu_
  std::thread ticker_;
};

}  // namespace velkor::jobs
