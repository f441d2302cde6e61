/*
 * Picks the engine from a DatabaseChoice: a non-empty postgres_url opens PostgreSQL and
 * sqlite_path is ignored, otherwise the SQLite file opens; both get the timeout and clock.
 */
#include "platform/db/open_database.h"

#include "platform/db/postgres_database.h"
#include "platform/db/sqlite_database.h"

namespace velkor::db {

Result<std::unique_ptr<Database>> open_database(const DatabaseChoice& choice) {
  if (!choice.postgres_url.empty()) {
    PostgresOptions options;
    options.url = choice.postgres_url;
    options.statement_timeout = choice.statement_timeout;
    options.clock = choice.clock;
    return open_postgres(options);
  }
  SqliteOptions options;
  options.path = choice.sqlite_path;
  options.statement_timeout = choice.statement_timeout;
  options.clock = choice.clock;
  return open_sqlite(options);
}

}  // namespace velkor::db
