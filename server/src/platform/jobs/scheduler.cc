/*
 * Runs registered jobs on detached threads when they are due and records every run. run_due() and
 * run_now() call begin() under mu_, which marks the entry running, stores a Running record in its
 * history and starts execute(). execute() runs the job without the lock, then relocks to store the
 * result, clear running and notify cv_, the one condition that run_now(), wait_idle(), stop() and
 * the ticker wait on. DatabaseRunLog writes the same records to job_runs.
 */
#include "platform/jobs/scheduler.h"

#include <ctime>

#include "common/crypto.h"
#include "common/timestamps.h"

namespace velkor::jobs {
namespace {

const char* result_text(JobRun::Result r) {
  switch (r) {
    case JobRun::Result::Running:
      return "running";
    case JobRun::Result::Ok:
      return "ok";
    case JobRun::Result::Failed:
      return "failed";
  }
  return "failed";
}

constexpr size_t kHistory = 100;

}  // namespace

Schedule Schedule::every(std::chrono::seconds interval) {
  Schedule s;
  // Intervals under one second become one second, so next_after(t) always lies after t.
  s.interval_ = std::max(interval, std::chrono::seconds(1));
  return s;
}

Schedule Schedule::daily_at(int hour, int minute) {
  Schedule s;
  s.hour_ = hour;
  s.minute_ = minute;
  return s;
}

TimePoint Schedule::next_after(TimePoint t) const {
  if (hour_ < 0) return t + interval_;
  std::time_t now = std::chrono::system_clock::to_time_t(t);
  std::tm local{};
  localtime_r(&now, &local);
  // Tries hour:minute today, tomorrow and the day after, and mktime normalises a tm_mday past
  // month end. Example: with t at 10:00 local and 04:30 wanted, today's 04:30 is too early, so
  // tomorrow's is returned.
  for (int day = 0; day < 3; ++day) {
    std::tm candidate = local;
    candidate.tm_mday += day;
    candidate.tm_hour = hour_;
    candidate.tm_min = minute_;
    candidate.tm_sec = 0;
    candidate.tm_isdst = -1;  // let mktime decide summer or winter time
    auto at = std::chrono::system_clock::from_time_t(std::mktime(&candidate));
    if (at > t) return at;
  }
  return t + std::chrono::hours(24);
}

DatabaseRunLog::DatabaseRunLog(db::Database& database) : database_(database) {
  (void)database_.write([](db::Session& s) -> Status {
    // Runs still marked running never got their finished() call, so they are marked abandoned; the
    // Status is dropped, so a failed update leaves them as they are.
    auto r = s.query("UPDATE job_runs SET result = 'abandoned' WHERE result = 'running'");
    if (!r) return r.error();
    return ok_status();
  });
}

void DatabaseRunLog::started(const JobRun& run) {
  (void)database_.write([&](db::Session& s) -> Status {
    auto r = s.query("INSERT INTO job_runs (id, job, started_at, result) VALUES (?1, ?2, ?3, 'running')",
                     {run.id, run.job, iso_timestamp(run.started)});
    if (!r) return r.error();
    return ok_status();
  });
}

void DatabaseRunLog::finished(const JobRun& run) {
  (void)database_.write([&](db::Session& s) -> Status {
    auto r = s.query("UPDATE job_runs SET ended_at = ?2, result = ?3, error = ?4 WHERE id = ?1",
                     {run.id, iso_timestamp(run.ended.value_or(run.started)), std::string(result_text(run.result)),
                      run.error.empty() ? db::Value(nullptr) : db::Value(run.error)});
    if (!r) return r.error();
    return ok_status();
  });
  // on_failed runs on the job's thread after the update, whether or not that write succeeded.
  if (run.result == JobRun::Result::Failed && on_failed) on_failed(database_, run);
}

Scheduler::Scheduler(const Clock& clock, RunLog& log, db::Database* database)
    : clock_(clock), log_(log), database_(database) {}

Scheduler::~Scheduler() { stop(); }

void Scheduler::add(Job job) {
  std::lock_guard lock(mu_);
  std::string name = job.name;
  TimePoint next = job.schedule.next_after(clock_.now());
  // Adding a name again replaces its entry and history; the first turn is one step after now.
  entries_[name] = Entry{std::move(job), next, false, {}};
}

std::vector<std::string> Scheduler::run_due() {
  std::vector<std::string> started;
  std::lock_guard lock(mu_);
  if (stopping_) return started;
  TimePoint now = clock_.now();
  for (auto& [name, entry] : entries_) {
    if (entry.next > now) continue;
    // The next turn counts from now: missed turns are not made up one by one.
    entry.next = entry.job.schedule.next_after(now);
    // next has already moved on, so a job that is still running loses this turn instead of running
    // as soon as it ends.
    if (entry.running) continue;
    begin(name, entry, now);
    started.push_back(name);
  }
  return started;
}

Result<JobRun> Scheduler::run_now(const std::string& job) {
  std::unique_lock lock(mu_);
  if (stopping_) return make_error("job_stopped", "Der Server hält gerade an.", job);
  auto it = entries_.find(job);
  if (it == entries_.end()) return make_error("job_unknown", "Diesen Auftrag gibt es nicht: " + job, job);
  if (it->second.running) return make_error("job_running", "Dieser Auftrag läuft gerade.", job);
  const std::string id = begin(job, it->second, clock_.now());
  const JobRun* done = nullptr;
  // Waits until this id's record is finished, or until the entry stops running without one, which
  // is reported as job_lost; done points into history and is copied out while the lock is still
  // held.
  cv_.wait(lock, [&] {
    done = nullptr;
    for (const JobRun& r : it->second.history)
      if (r.id == id && r.result != JobRun::Result::Running) done = &r;
    return done != nullptr || !it->second.running;
  });
  if (!done) return make_error("job_lost", "Der Lauf des Auftrags ist nicht mehr verzeichnet.", job);
  return *done;
}

std::string Scheduler::begin(const std::string& name, Entry& entry, TimePoint now) {
  entry.running = true;
  ++running_;
  JobRun run;
  run.id = random_uuid();
  run.job = name;
  run.started = now;
  entry.history.push_back(run);
  if (entry.history.size() > kHistory) entry.history.erase(entry.history.begin());
  // Detached: stop() waits for running_ to reach zero instead of joining.
  std::thread([this, &entry, run]() mutable { execute(entry, std::move(run)); }).detach();
  return run.id;
}

// Runs without mu_, so the scheduler stays usable while a job works.
void Scheduler::execute(Entry& entry, JobRun run) {
  log_.started(run);
  JobContext context{database_, clock_};
  try {
    Status st = entry.job.run(context);
    run.result = st ? JobRun::Result::Ok : JobRun::Result::Failed;
    // Example: message "Anbieter antwortet nicht" with detail "HTTP 503" gives "Anbieter antwortet
    // nicht (HTTP 503)"; an empty detail adds nothing.
    if (!st) run.error = st.error().message + (st.error().detail.empty() ? "" : " (" + st.error().detail + ")");
  } catch (const std::exception& e) {
    run.result = JobRun::Result::Failed;
    run.error = std::string("Ausnahme: ") + e.what();
  } catch (...) {
    run.result = JobRun::Result::Failed;
    run.error = "Ausnahme";
  }
  run.ended = clock_.now();
  log_.finished(run);
  // The last thing this thread touches: stop() may destroy the scheduler right after.
  std::lock_guard lock(mu_);
  for (JobRun& r : entry.history)
    if (r.id == run.id) r = run;
  entry.running = false;
  --running_;
  cv_.notify_all();
}

void Scheduler::start(std::chrono::milliseconds tick) {
  std::lock_guard guard(mu_);
  if (ticker_.joinable() || stopping_) return;
  ticker_ = std::thread([this, tick] {
    std::unique_lock lock(mu_);
    while (!stopping_) {
      // run_due() takes mu_ itself, so the lock is dropped around the call.
      lock.unlock();
      run_due();
      lock.lock();
      cv_.wait_for(lock, tick, [&] { return stopping_; });
    }
  });
}

void Scheduler::stop() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  cv_.notify_all();
  // Joining the ticker first ends new turns; run_due() and run_now() also refuse once stopping_ is
  // set.
  if (ticker_.joinable()) ticker_.join();
  // Job threads are detached, so waiting for running_ to reach zero is the only way to wait for
  // them.
  wait_idle();
}

void Scheduler::wait_idle() {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] { return running_ == 0; });
}

std::optional<TimePoint> Scheduler::next_due(const std::string& job) const {
  std::lock_guard lock(mu_);
  auto it = entries_.find(job);
  if (it == entries_.end()) return std::nullopt;
  return it->second.next;
}

std::vector<JobRun> Scheduler::runs(const std::string& job) const {
  std::lock_guard lock(mu_);
  auto it = entries_.find(job);
  return it == entries_.end() ? std::vector<JobRun>{} : it->second.history;
}

}  // namespace velkor::jobs
