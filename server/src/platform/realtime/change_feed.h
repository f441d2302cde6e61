// The committed row changes of this installation as records clients can read, handed
// to listeners (the realtime hub) on one delivery thread of the feed's own, so that a
// write never waits for subscribers. The database reports every committed write to
// the tables clients may reach, whichever code wrote it (REST, procedures, server
// functions, jobs). Thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/clock.h"
#include "common/json_fields.h"
#include "platform/db/database.h"
#include "platform/rest/catalog.h"

namespace velkor::realtime {

struct Change {
  db::RowChange::Kind kind = db::RowChange::Kind::Insert;
  const rest::Table* table = nullptr;
  Json record;                   // the row after (Insert, Update), typed as /rest answers it; else {}
  Json old_record;               // the whole row before (Update, Delete); else {}
  std::string commit_timestamp;  // ISO 8601, UTC
  std::chrono::steady_clock::time_point committed_at;  // for latency measurements
};

// Called on the delivery thread with the changes of one transaction.
using ChangeListener = std::function<void(const std::vector<Change>& changes)>;

// Turns the database's raw column values into a row as /rest shows it.
Json row_json(const rest::Table& table, const std::vector<db::Value>& values);

class ChangeFeed {
 public:
  ChangeFeed(const rest::Catalog& catalog, const Clock& clock);
  ~ChangeFeed();  // delivers what is queued, then stops
  ChangeFeed(const ChangeFeed&) = delete;
  ChangeFeed& operator=(const ChangeFeed&) = delete;

  // Registers with the database for every catalog table.
  void attach(db::Database& database);

  // Listeners may come and go at any time; a listener removed returns only after any
  // call to it that is running has finished.
  int listen(ChangeListener listener);
  void unlisten(int id);

  // Queues the changes of one committed transaction; returns at once.
  void publish(std::vector<db::RowChange>&& changes);

  // Waits until everything published before this call has been delivered.
  void flush();

 private:
  void run();

  const rest::Catalog& catalog_;
  const Clock& clock_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::pair<std::vector<db::RowChange>, std::chrono::steady_clock::time_point>> queue_;  // guarded by mu_
  uint64_t published_ = 0;                                                                          // guarded by mu_
  uint64_t delivered_ = 0;                                                                          // guarded by mu_
  bool stopping_ = false;                                                                           // guarded by mu_
  std::mutex listeners_mu_;                  // held while listeners run
  std::map<int, ChangeListener> listeners_;  // guarded by listeners_mu_
  int next_id_ = 1;                          // guarded by listeners_mu_
  std::thread thread_;
};

}  // namespace velkor::realtime
