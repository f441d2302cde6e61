/*
 * Brings a database's schema up to a list of Migration records and reports its level, which is the
 * highest version recorded in schema_migrations. migrate first creates that table and reads the
 * level in one write transaction, then reads every recorded version. It then runs each unrecorded
 * migration, in the order the vector gives, in a transaction of its own that also records the
 * migration with the database clock's time. A failure stops the loop, and earlier migrations stay
 * committed. Where the dialect gives lock SQL, each transaction takes that lock and checks the
 * record again, so concurrent server processes apply a migration once.
 */
#include "platform/db/migrations.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "common/timestamps.h"
#include "platform/db/postgres_dialect.h"

namespace velkor::db {
namespace {

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS schema_migrations (version integer PRIMARY KEY, name text NOT NULL,"
    " applied_at text NOT NULL)";

Result<int> read_level(Session& s) {
  // coalesce makes an empty table read as level 0.
  auto rows = s.query("SELECT coalesce(max(version), 0) FROM schema_migrations");
  if (!rows) return rows.error();
  return static_cast<int>(std::get<int64_t>(rows->rows.at(0).at(0)));
}

}  // namespace

std::string migration_text(const Migration& m, const Dialect& dialect) {
  // Any dialect other than postgres gets the SQLite text unchanged. PostgreSQL gets pg_sql when it
  // is set, else a rewrite of the SQLite text.
  if (dialect.name() != "postgres") return m.sql;
  return m.pg_sql.empty() ? rewrite_migration(m.sql) : m.pg_sql;
}

std::string format_level(int level) {
  char buf[16];
  // The width is a minimum, so 12345 keeps all five digits. 16 bytes hold any int with its sign.
  std::snprintf(buf, sizeof buf, "%04d", level);
  return buf;
}

Result<int> schema_level(Database& db) {
  int level = 0;
  Status st = db.read([&](Session& s) -> Status {
    auto exists = s.query(s.dialect().object_kind_sql(), {std::string("schema_migrations")});
    if (!exists) return exists.error();
    // A database without the table is level 0, and this read creates nothing.
    if (exists->rows.empty()) return ok_status();
    auto l = read_level(s);
    if (!l) return l.error();
    level = *l;
    return ok_status();
  });
  if (!st) return st.error();
  return level;
}

Result<int> migrate(Database& db, const std::vector<Migration>& migrations) {
  int level = 0;
  Status st = db.write([&](Session& s) -> Status {
    if (std::string lock = s.dialect().migration_lock_sql(); !lock.empty())
      if (auto r = s.query(lock); !r) return r.error();
    if (auto r = s.execute_script(kCreateTable); !r) return r;
    auto l = read_level(s);
    if (!l) return l.error();
    level = *l;
    return ok_status();
  });
  if (!st) return st.error();
  // Every migration not yet recorded runs, also one numbered below the level reached:
  // work from parallel branches can land out of order.
  std::set<int> applied;
  st = db.read([&](Session& s) -> Status {
    auto rows = s.query("SELECT version FROM schema_migrations");
    if (!rows) return rows.error();
    for (const auto& r : rows->rows) applied.insert(static_cast<int>(std::get<int64_t>(r[0])));
    return ok_status();
  });
  if (!st) return st.error();
  for (const Migration& m : migrations) {
    if (applied.count(m.number)) continue;
    st = db.write([&](Session& s) -> Status {
      const auto& d = s.dialect();
      // Another server process may have applied it meanwhile.
      if (std::string lock = d.migration_lock_sql(); !lock.empty()) {
        if (auto r = s.query(lock); !r) return r.error();
        auto done = s.query("SELECT 1 FROM schema_migrations WHERE version = " + d.placeholder(1), {int64_t{m.number}});
        if (!done) return done.error();
        if (!done->rows.empty()) return ok_status();
      }
      if (auto r = s.execute_script(migration_text(m, d)); !r) return r;
      auto r = s.query("INSERT INTO schema_migrations (version, name, applied_at) VALUES (" + d.placeholder(1) + ", " +
                           d.placeholder(2) + ", " + d.placeholder(3) + ")",
                       {int64_t{m.number}, m.name, iso_timestamp(db.clock().now())});
      if (!r) return r.error();
      return ok_status();
    });
    if (!st) {
      Error e = st.error();
      // Both texts carry the same four-digit number and name, such as 0003_kaputt, which a caller
      // can search for.
      e.detail = "migration " + format_level(m.number) + "_" + m.name + ".sql: " + e.detail;
      e.message = "Die Migration " + format_level(m.number) + "_" + m.name + " ist fehlgeschlagen: " + e.message;
      return e;
    }
    // The level is a maximum, so a late migration with a lower number leaves it unchanged: a
    // recorded 4 plus a newly run 3 stays 4.
    level = std::max(level, m.number);
  }
  return level;
}

}  // namespace velkor::db
