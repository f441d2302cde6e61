/*
 * Tests of the SQLite Database against a real file in a fresh temporary directory. Each test opens
 * its own database through the fixture, runs work inside write or read sessions, and checks the
 * result. The cases cover how engine errors map to PostgreSQL-style SQL states, rollback of failed
 * write work, read-only readers, the statement time limit, ilike case folding, and the migration
 * runner's order and all-or-nothing behaviour.
 */
#include "platform/db/sqlite_database.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/db/migrations.h"

namespace velkor::db {
namespace {

class SqliteTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the trailing XXXXXX with a unique name and creates the directory, so tests
  // running side by side never share a database file.
  void SetUp() override {
    char tmpl[] = "/tmp/velkor-db-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Two readers keep the pool small. The timeout parameter lets one test shrink the statement
  // limit to 50 ms, so its endless query is cut off quickly.
  std::unique_ptr<Database> open(std::chrono::milliseconds timeout = std::chrono::milliseconds(8000)) {
    SqliteOptions o;
    o.path = dir_ + "/t.db";
    o.readers = 2;
    o.statement_timeout = timeout;
    auto db = open_sqlite(o);
    EXPECT_TRUE(db.ok());
    return std::move(db).value();
  }

  // Runs one statement in a write session and returns its error. If the statement succeeds
  // instead, the EXPECT records a failure and a default Error is returned, so the caller's
  // comparison fails too.
  static Error failure(Database& db, const std::string& sql) {
    Status st = db.write([&](Session& s) -> Status {
      auto r = s.query(sql);
      if (!r) return r.error();
      return ok_status();
    });
    EXPECT_FALSE(st.ok()) << sql;
    return st.ok() ? Error{} : st.error();
  }

  std::string dir_;
};

TEST_F(SqliteTest, ConstraintViolationsCarryTheirSqlStates) {
  auto db = open();
  Status st = db->write([](Session& s) -> Status {
    return s.execute_script(
        "CREATE TABLE p (id text PRIMARY KEY);"
        "CREATE TABLE c (id text PRIMARY KEY, p_id text REFERENCES p (id), n integer NOT NULL CHECK (n > 0),"
        " mail text UNIQUE);"
        "INSERT INTO p VALUES ('a'); INSERT INTO c VALUES ('x', 'a', 1, 'm@x.de');");
  });
  ASSERT_TRUE(st.ok()) << st.error().detail;
  // A duplicate mail and a duplicate primary key both give the unique-violation state 23505. An
  // unknown parent gives 23503, n = 0 breaks the CHECK (23514), a NULL n breaks NOT NULL (23502),
  // and a missing table gives 42P01.
  std::pair<std::string, std::string> cases[] = {
      {"INSERT INTO c VALUES ('y', 'a', 1, 'm@x.de')", "23505"},
      {"INSERT INTO c VALUES ('x', 'a', 1, 'n@x.de')", "23505"},
      {"INSERT INTO c VALUES ('y', 'zz', 1, 'n@x.de')", "23503"},
      {"INSERT INTO c VALUES ('y', 'a', 0, 'n@x.de')", "23514"},
      {"INSERT INTO c VALUES ('y', 'a', NULL, 'n@x.de')", "23502"},
      {"SELECT * FROM fehlt", "42P01"},
  };
  for (const auto& [sql, code] : cases) EXPECT_EQ(failure(*db, sql).code, code) << sql;
  // The message names the broken constraint as table_column, here c_mail for the UNIQUE column
  // mail of table c.
  EXPECT_NE(failure(*db, "INSERT INTO c VALUES ('y', 'a', 1, 'm@x.de')").message.find("c_mail"), std::string::npos);
}

TEST_F(SqliteTest, FailedWorkRollsBackAndReadersSeeOnlyCommits) {
  auto db = open();
  ASSERT_TRUE(db->write([](Session& s) { return s.execute_script("CREATE TABLE t (v integer)"); }).ok());
  // The insert succeeds, then the work returns its own error. The whole write must roll back, so
  // the count read afterwards is 0, and the work's code P0001 reaches the caller unchanged.
  Status st = db->write([](Session& s) -> Status {
    auto r = s.query("INSERT INTO t VALUES (?1)", {int64_t{1}});
    if (!r) return r.error();
    return make_error("P0001", "Abbruch");
  });
  EXPECT_EQ(st.error().code, "P0001");
  int64_t count = -1;
  ASSERT_TRUE(db->read([&](Session& s) -> Status {
                  auto r = s.query("SELECT count(*) FROM t");
                  if (!r) return r.error();
                  count = std::get<int64_t>(r->rows[0][0]);
                  return ok_status();
                }).ok());
  EXPECT_EQ(count, 0);
  // Readers are read-only connections.
  Status write_in_read = db->read([](Session& s) -> Status {
    auto r = s.query("INSERT INTO t VALUES (2)");
    if (!r) return r.error();
    return ok_status();
  });
  EXPECT_FALSE(write_in_read.ok());
}

TEST_F(SqliteTest, AStatementOverItsTimeLimitFailsWith57014) {
  auto db = open(std::chrono::milliseconds(50));
  Status st = db->read([](Session& s) -> Status {
    // The recursive CTE never ends, so only the 50 ms limit stops it.
    auto r = s.query("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c");
    if (!r) return r.error();
    return ok_status();
  });
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().code, "57014");
  // The connection serves the next statement normally.
  EXPECT_TRUE(db->read([](Session& s) -> Status {
                  auto r = s.query("SELECT 1");
                  if (!r) return r.error();
                  return ok_status();
                }).ok());
}

TEST_F(SqliteTest, IlikeFoldsGermanLetters) {
  auto db = open();
  std::vector<std::string> hits;
  ASSERT_TRUE(db->read([&](Session& s) -> Status {
                  // Only the first row matches '%ärzte%': Ä folds to ä, but plain A is a different
                  // letter, so 'Arzte' is not a hit.
                  std::string sql = "SELECT v FROM (SELECT 'ÄRZTE Ölbau' AS v UNION ALL SELECT 'Arzte') WHERE " +
                                    s.dialect().ilike("v", "?1");
                  auto r = s.query(sql, {std::string("%ärzte%")});
                  if (!r) return r.error();
                  for (auto& row : r->rows) hits.push_back(std::get<std::string>(row[0]));
                  return ok_status();
                }).ok());
  EXPECT_EQ(hits, std::vector<std::string>{"ÄRZTE Ölbau"});
}

TEST_F(SqliteTest, MigrationsApplyOnceInOrderAndAFailureLeavesNothing) {
  auto db = open();
  std::vector<Migration> good = {{1, "eins", "CREATE TABLE a (x integer);"},
                                 {2, "zwei", "CREATE TABLE b (y integer); INSERT INTO a VALUES (1);"}};
  // migrate returns the schema level reached; both migrations run on the first call and none run
  // on the second.
  EXPECT_EQ(migrate(*db, good).value(), 2);
  EXPECT_EQ(migrate(*db, good).value(), 2);  // a second start changes nothing
  EXPECT_EQ(schema_level(*db).value(), 2);
  std::vector<Migration> broken = good;
  // Migration 3 creates table c, then fails on a missing table. The error must name it as
  // 0003_kaputt, the level must stay 2 and c must not exist, so a migration applies entirely or
  // not at all.
  broken.push_back({3, "kaputt", "CREATE TABLE c (z integer); INSERT INTO gibtsnicht VALUES (1);"});
  auto r = migrate(*db, broken);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().message.find("0003_kaputt"), std::string::npos);
  EXPECT_EQ(schema_level(*db).value(), 2);
  Status c_exists = db->read([](Session& s) -> Status {
    auto q = s.query("SELECT count(*) FROM sqlite_master WHERE name = 'c'");
    if (!q) return q.error();
    return std::get<int64_t>(q->rows[0][0]) == 0 ? ok_status() : make_error("x", "table c survived");
  });
  EXPECT_TRUE(c_exists.ok());
  // A migration that landed late with a lower number still runs once.
  std::vector<Migration> late = {good[0], good[1], {4, "vier", "CREATE TABLE d (w integer);"}};
  EXPECT_EQ(migrate(*db, late).value(), 4);
  // Migration 3 is added after 4 has already been applied; it still runs, and the returned level
  // stays 4, the highest applied.
  late.insert(late.begin() + 2, {3, "drei", "CREATE TABLE c (z integer);"});
  EXPECT_EQ(migrate(*db, late).value(), 4);
  Status c_now = db->read([](Session& s) -> Status {
    auto q = s.query("SELECT count(*) FROM sqlite_master WHERE name = 'c'");
    if (!q) return q.error();
    return std::get<int64_t>(q->rows[0][0]) == 1 ? ok_status() : make_error("x", "table c missing");
  });
  EXPECT_TRUE(c_now.ok());
  // Levels are written with four digits, as in the 0003 prefix checked above.
  EXPECT_EQ(format_level(7), "0007");
  EXPECT_FALSE(embedded_migrations().empty());
}

}  // namespace
}  // namespace velkor::db
