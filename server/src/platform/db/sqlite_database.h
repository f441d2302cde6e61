// The embedded database: one SQLite file in WAL mode with a single writer
// connection (callers queue on it) and a pool of reader connections. Thread-safe.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "common/clock.h"
#include "platform/db/database.h"

namespace velkor::db {

struct SqliteOptions {
  std::string path;  // the database file; ":memory:" is not supported (readers need the file)
  size_t readers = 4;
  std::chrono::milliseconds statement_timeout{8000};
  std::chrono::milliseconds writer_queue_timeout{5000};
  // Full: the write-ahead log is synced at every commit, so an acknowledged commit
  // survives a power cut or an OS crash (invoice numbers are printed and sent at once).
  // Normal: synced at checkpoints only, so the last commits before such a crash may be
  // lost; for the benchmark that sets the cost of Full against it, never for serving.
  enum class Sync { Full, Normal };
  Sync sync = Sync::Full;
  const Clock* clock = nullptr;  // the server's day of vk_today(); the system clock when none is given
};

// Opens (creating if needed) the file. Errors: "db_open" with a German message.
Result<std::unique_ptr<Database>> open_sqlite(const SqliteOptions& options);

}  // namespace velkor::db
