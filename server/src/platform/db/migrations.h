// Schema migrations: numbered SQL files in server/migrations/, embedded into the
// program at build time, applied at start in order, each in its own transaction,
// and recorded in schema_migrations. Not thread-safe: run once before serving.
#pragma once

#include <string>
#include <vector>

#include "platform/db/database.h"

namespace velkor::db {

struct Migration {
  int number;
  std::string name;  // file name without the number, e.g. "core_base"
  std::string sql;
  std::string pg_sql;  // the PostgreSQL twin, if the migration has one
};

// The text of a migration for a dialect: for PostgreSQL its twin, else its SQLite
// text with the column types rewritten (see postgres_dialect.h).
std::string migration_text(const Migration& m, const Dialect& dialect);

// The migrations built into this program, ordered by number.
const std::vector<Migration>& embedded_migrations();

// Applies every migration not recorded yet, in number order. Returns the level reached.
// Errors: the failing migration's error with its file named in the detail; nothing
// of that migration stays.
Result<int> migrate(Database& db, const std::vector<Migration>& migrations);

// The recorded level (0 for an empty database).
Result<int> schema_level(Database& db);

// Four digits: 7 → "0007".
std::string format_level(int level);

}  // namespace velkor::db
