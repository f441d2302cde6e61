// The database of installations that run several server processes: PostgreSQL over
// libpq with a pool of connections, each with its own prepared statements. Committed
// row changes reach every process through LISTEN/NOTIFY (triggers publish them), so a
// change written through one process is reported by all. Thread-safe.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "common/clock.h"
#include "platform/db/database.h"

namespace velkor::db {

struct PostgresOptions {
  std::string url;  // postgresql://user@host:port/database (may hold a password: never logged)
  size_t connections = 12;
  std::chrono::milliseconds statement_timeout{8000};
  // Waiting for a free connection or for a row another transaction holds.
  std::chrono::milliseconds queue_timeout{5000};
  const Clock* clock = nullptr;  // the server's day of vk_today(); the system clock when none is given
};

// Connects and prepares the database (domains, functions; idempotent). Errors:
// "db_open" with a German message; the address is not repeated in it.
// Differences to the embedded file that callers see: a statement that fails ends the
// transaction (later statements in it fail with 25P02), and write transactions run
// side by side, so a counter row is read with Dialect::for_update(). A write that
// fails with a deadlock or serialisation error (40P01, 40001) is run again, up to
// three times in all.
Result<std::unique_ptr<Database>> open_postgres(const PostgresOptions& options);

// Creates an empty database `name` (letters, digits, "_") on the server of `url` and
// answers the address of the new database. For tests and tools; the user of `url` needs
// the right to create databases.
Result<std::string> create_postgres_database(const std::string& url, const std::string& name);

// True for the addresses that name a PostgreSQL database.
bool is_postgres_url(std::string_view text);

}  // namespace velkor::db
