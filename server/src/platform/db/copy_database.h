// Moving an installation from the SQLite file to PostgreSQL: every table with its
// rows (also the platform's own, such as the storage index), then the sequences, in
// one transaction of the target together with the check that both sides agree. Not
// thread-safe against other writers: the server must not run meanwhile.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/db/database.h"
#include "platform/db/migrations.h"

namespace velkor::db {

struct CopiedTable {
  std::string name;
  int64_t rows = 0;
};

struct CopyReport {
  int level = 0;  // the migration level of both sides
  std::vector<CopiedTable> tables;
  int64_t chained_rows = 0;  // rows with hash and prev_hash whose chain was checked
};

// Brings `source` to the level of `migrations`, creates the same schema in the empty
// `target`, copies every row and checks, before the target's transaction commits: the
// row count of every table, each table's content (a digest over all rows), and in
// tables with `hash` and `prev_hash` that every link points to a row of the same
// table. `progress` gets one German line per step. Errors (German message):
// "db_not_empty" when the target already holds tables; "22021" naming table, column
// and row of a text holding NUL, found before the target is touched at all;
// "db_copy_mismatch" naming the table that differs, or the database's error. A copy
// that fails leaves the target without any of the copied rows.
Result<CopyReport> copy_database(Database& source, Database& target, const std::vector<Migration>& migrations,
                                 const std::function<void(const std::string&)>& progress);

}  // namespace velkor::db
