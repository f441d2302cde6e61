/*
 * Turns committed row changes into typed Change records and hands them to listeners on a thread of
 * its own. publish queues one transaction's raw changes under mu_ and counts it. run pops each in
 * order, converts rows with row_json outside the lock, calls every listener under listeners_mu_,
 * then counts it delivered. flush waits on the same condition variable until delivered_ reaches
 * the published count it saw. The destructor sets stopping_ and joins, and run empties the queue
 * before returning.
 */
#include "platform/realtime/change_feed.h"

#include "common/json_reader.h"
#include "common/timestamps.h"

namespace velkor::realtime {

Json row_json(const rest::Table& table, const std::vector<db::Value>& values) {
  Json row = Json::object();
  // Columns pair with values by position; extra entries on either side are ignored.
  for (size_t i = 0; i < values.size() && i < table.columns.size(); ++i) {
    const rest::Column& column = table.columns[i];
    const db::Value& v = values[i];
    Json& out = row[column.name];
    if (std::holds_alternative<std::nullptr_t>(v)) {
      out = nullptr;
    } else if (auto* n = std::get_if<int64_t>(&v)) {
      // Booleans arrive as integers: 1 becomes true, 0 false.
      if (column.type == rest::ColumnType::Boolean)
        out = *n != 0;
      else
        out = *n;
    } else if (auto* d = std::get_if<double>(&v)) {
      out = *d;
    } else {
      const auto& text = std::get<std::string>(v);
      if (column.type == rest::ColumnType::Json) {
        out = read_json_or_discarded(text);
        // JSON text that does not parse is kept as a plain string rather than failing the row.
        if (out.is_discarded()) out = text;
      } else {
        out = text;
      }
    }
  }
  return row;
}

ChangeFeed::ChangeFeed(const rest::Catalog& catalog, const Clock& clock)
    : catalog_(catalog), clock_(clock), thread_([this] { run(); }) {}

ChangeFeed::~ChangeFeed() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

void ChangeFeed::attach(db::Database& database) {
  std::set<std::string> names;
  for (const rest::Table* t : catalog_.tables())
    if (!t->is_view) names.insert(t->name);
  database.observe_changes(std::move(names),
                           [this](std::vector<db::RowChange>&& changes) { publish(std::move(changes)); });
}

int ChangeFeed::listen(ChangeListener listener) {
  std::lock_guard lock(listeners_mu_);
  int id = next_id_++;
  listeners_.emplace(id, std::move(listener));
  return id;
}

void ChangeFeed::unlisten(int id) {
  std::lock_guard lock(listeners_mu_);
  listeners_.erase(id);
}

void ChangeFeed::publish(std::vector<db::RowChange>&& changes) {
  {
    std::lock_guard lock(mu_);
    queue_.emplace_back(std::move(changes), std::chrono::steady_clock::now());
    ++published_;
  }
  cv_.notify_all();
}

void ChangeFeed::flush() {
  std::unique_lock lock(mu_);
  uint64_t target = published_;
  // Waking on stopping_ lets flush return during shutdown.
  cv_.wait(lock, [&] { return delivered_ >= target || stopping_; });
}

void ChangeFeed::run() {
  std::unique_lock lock(mu_);
  while (true) {
    cv_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    // Empty here only when stopping_, so items still queued are delivered first.
    if (queue_.empty()) return;
    auto [raw, at] = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();

    std::vector<Change> changes;
    changes.reserve(raw.size());
    // One timestamp from the injected clock for the whole transaction.
    std::string stamp = iso_timestamp(clock_.now());
    for (db::RowChange& r : raw) {
      const rest::Table* table = catalog_.table(r.table);
      // Rows of tables the catalog does not know are dropped.
      if (!table) continue;
      Change c;
      c.kind = r.kind;
      c.table = table;
      c.record = r.new_values.empty() ? Json::object() : row_json(*table, r.new_values);
      c.old_record = r.old_values.empty() ? Json::object() : row_json(*table, r.old_values);
      c.commit_timestamp = stamp;
      c.committed_at = at;
      changes.push_back(std::move(c));
    }
    if (!changes.empty()) {
      // listeners_mu_ stays held during the calls, so unlisten blocks until a running call ends.
      std::lock_guard listeners(listeners_mu_);
      for (auto& [id, listener] : listeners_) listener(changes);
    }

    lock.lock();
    ++delivered_;
    cv_.notify_all();
  }
}

}  // namespace velkor::realtime
