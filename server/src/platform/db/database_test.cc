// The database seam on both engines: every case runs against the SQLite file and,
// when VELKOR_TEST_POSTGRES names a test cluster, against a fresh PostgreSQL database.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <thread>

#include "platform/db/copy_database.h"
#include "platform/db/counter.h"
#include "platform/db/migrations.h"
#include "platform/db/postgres_database.h"
#include "platform/db/sqlite_database.h"

namespace velkor::db {
namespace {

// Runs each case once per engine name from engines(). Every case gets its own temporary directory
// and, on PostgreSQL, its own newly created database, so no two cases share data.
class DatabaseTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so the template must be a writable array. Both engines
    // use dir_, because the copy tests build their SQLite sources there.
    char tmpl[] = "/tmp/velkor-db-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    if (postgres()) {
      const char* server = std::getenv("VELKOR_TEST_POSTGRES");
      // GTEST_SKIP in SetUp skips the case body rather than failing it.
      if (!server || !*server) GTEST_SKIP() << "VELKOR_TEST_POSTGRES fehlt";
      std::random_device random;
      // A random suffix keeps repeated or parallel runs apart. It is only digits after a lowercase
      // prefix, which create_postgres_database requires, and url_ then names the new database.
      auto url = create_postgres_database(server, "velkor_db_" + std::to_string(random()));
      ASSERT_TRUE(url.ok()) << url.error().detail;
      url_ = *url;
    }
  }
  // Only the directory is removed; the database created in SetUp stays on the cluster.
  void TearDown() override { std::filesystem::remove_all(dir_); }

  bool postgres() const { return GetParam() == "postgres"; }

  // Each call opens another Database on the same data, as another server process would.
  std::unique_ptr<Database> open(std::chrono::milliseconds timeout = std::chrono::milliseconds(8000)) {
    Result<std::unique_ptr<Database>> db = make_error("x", "x");
    // The SQLite path is fixed for the case, so every open reaches the same file, just as every
    // PostgreSQL open reaches url_.
    if (postgres()) {
      PostgresOptions o;
      o.url = url_;
      o.statement_timeout = timeout;
      db = open_postgres(o);
    } else {
      SqliteOptions o;
      o.path = dir_ + "/t.db";
      o.readers = 2;
      o.statement_timeout = timeout;
      db = open_sqlite(o);
    }
    // ASSERT macros only work in functions returning void, so a failed open is recorded with
    // EXPECT and answered with nullptr, which callers check.
    EXPECT_TRUE(db.ok()) << (db.ok() ? "" : db.error().message + " " + db.error().detail);
    return db.ok() ? std::move(db).value() : nullptr;
  }

  // Runs sql in a write transaction and returns the error it must produce. If the statement
  // succeeds, the case fails and a default Error comes back, whose code matches no expected state.
  static Error failure(Database& db, const std::string& sql) {
    Status st = db.write([&](Session& s) -> Status {
      auto r = s.query(sql);
      if (!r) return r.error();
      return ok_status();
    });
    EXPECT_FALSE(st.ok()) << sql;
    return st.ok() ? Error{} : st.error();
  }

  // Passes the table name to the dialect's object lookup, and any row means the table exists. A
  // failed read fails the case and counts as not found.
  static bool exists(Database& db, const std::string& table) {
    bool found = false;
    Status st = db.read([&](Session& s) -> Status {
      auto q = s.query(s.dialect().object_kind_sql(), {table});
      if (!q) return q.error();
      found = !q->rows.empty();
      return ok_status();
    });
    EXPECT_TRUE(st.ok());
    return found;
  }

  std::string dir_;
  std::string url_;
};

// PostgreSQL only where a test cluster is named (CTest: database_engines_postgres).
std::vector<std::string> engines() {
  // The parameter list is built when the suite is instantiated, before any SetUp runs, from the
  // same variable SetUp reads.
  const char* server = std::getenv("VELKOR_TEST_POSTGRES");
  if (server && *server) return {"sqlite", "postgres"};
  return {"sqlite"};
}

// The engine name becomes the case suffix, so results read as, for example,
// IlikeFoldsGermanLetters/postgres.
INSTANTIATE_TEST_SUITE_P(Engines, DatabaseTest, ::testing::ValuesIn(engines()),
                         [](const auto& engine) { return engine.param; });

TEST_P(DatabaseTest, ConstraintViolationsCarryTheirSqlStates) {
  auto db = open();
  Status st = db->write([](Session& s) -> Status {
    return s.execute_script(
        "CREATE TABLE p (id text PRIMARY KEY);"
        "CREATE TABLE c (id text PRIMARY KEY, p_id text REFERENCES p (id), n integer NOT NULL CHECK (n > 0),"
        " mail text UNIQUE);"
        "INSERT INTO p VALUES ('a'); INSERT INTO c VALUES ('x', 'a', 1, 'm@x.de');");
  });
  ASSERT_TRUE(st.ok()) << st.error().detail;
  // Each statement breaks one rule of table c against the row x already there. A repeated mail and
  // a repeated id both give 23505, an unknown parent gives 23503, and n = 0 fails the CHECK with
  // 23514. NULL in n gives 23502 and an unknown table gives 42P01, and both engines must answer
  // the same states.
  std::pair<std::string, std::string> cases[] = {
      {"INSERT INTO c VALUES ('y', 'a', 1, 'm@x.de')", "23505"},
      {"INSERT INTO c VALUES ('x', 'a', 1, 'n@x.de')", "23505"},
      {"INSERT INTO c VALUES ('y', 'zz', 1, 'n@x.de')", "23503"},
      {"INSERT INTO c VALUES ('y', 'a', 0, 'n@x.de')", "23514"},
      {"INSERT INTO c VALUES ('y', 'a', NULL, 'n@x.de')", "23502"},
      {"SELECT * FROM fehlt", "42P01"},
  };
  for (const auto& [sql, code] : cases) EXPECT_EQ(failure(*db, sql).code, code) << sql;
  // On both engines the message must name the violated unique constraint by a name containing
  // c_mail.
  EXPECT_NE(failure(*db, "INSERT INTO c VALUES ('y', 'a', 1, 'm@x.de')").message.find("c_mail"), std::string::npos);
}

TEST_P(DatabaseTest, FailedWorkRollsBackAndReadersSeeOnlyCommits) {
  auto db = open();
  ASSERT_TRUE(db->write([](Session& s) { return s.execute_script("CREATE TABLE t (v integer)"); }).ok());
  // The insert succeeds and then the work returns its own error, so the whole transaction rolls
  // back and count(*) must stay 0.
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
                  // count(*) arrives as int64 on both engines; std::get would throw on any other
                  // alternative.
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
  // Any error passes here; the case does not pin which state a read-only transaction gives.
  EXPECT_FALSE(write_in_read.ok());
}

TEST_P(DatabaseTest, AStatementOverItsTimeLimitFailsWith57014) {
  // A 50 ms limit against an endless recursive count, which only the statement limit can stop.
  auto db = open(std::chrono::milliseconds(50));
  Status st = db->read([](Session& s) -> Status {
    auto r = s.query("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c");
    if (!r) return r.error();
    return ok_status();
  });
  ASSERT_FALSE(st.ok());
  // SQLite must report the same state that PostgreSQL uses for a cancelled statement.
  EXPECT_EQ(st.error().code, "57014");
  // The connection serves the next statement normally.
  EXPECT_TRUE(db->read([](Session& s) -> Status {
                  auto r = s.query("SELECT 1");
                  if (!r) return r.error();
                  return ok_status();
                }).ok());
}

TEST_P(DatabaseTest, IlikeFoldsGermanLetters) {
  auto db = open();
  std::vector<std::string> hits;
  ASSERT_TRUE(db->read([&](Session& s) -> Status {
                  // Only the first row may match. Case folding has to map Ä to ä, but the plain A
                  // in Arzte is a different letter, so umlauts must not be stripped. The pattern
                  // is bound as parameter 1 through the dialect's placeholder.
                  std::string sql = "SELECT v FROM (SELECT 'ÄRZTE Ölbau' AS v UNION ALL SELECT 'Arzte') AS q WHERE " +
                                    s.dialect().ilike("v", s.dialect().placeholder(1));
                  auto r = s.query(sql, {std::string("%ärzte%")});
                  if (!r) return r.error();
                  for (auto& row : r->rows) hits.push_back(std::get<std::string>(row[0]));
                  return ok_status();
                }).ok());
  EXPECT_EQ(hits, std::vector<std::string>{"ÄRZTE Ölbau"});
}

TEST_P(DatabaseTest, MigrationsApplyOnceInOrderAndAFailureLeavesNothing) {
  auto db = open();
  std::vector<Migration> good = {{1, "eins", "CREATE TABLE a (x integer);", ""},
                                 {2, "zwei", "CREATE TABLE b (y integer); INSERT INTO a VALUES (1);", ""}};
  // Both migrations run on an empty database, and the second one fills table a, which only works
  // if the first ran before it.
  EXPECT_EQ(migrate(*db, good).value(), 2);
  EXPECT_EQ(migrate(*db, good).value(), 2);  // a second start changes nothing
  EXPECT_EQ(schema_level(*db).value(), 2);
  std::vector<Migration> broken = good;
  // Migration 3 creates c and then fails on an unknown table. Its transaction rolls back, so c
  // must not exist and the level stays 2.
  broken.push_back({3, "kaputt", "CREATE TABLE c (z integer); INSERT INTO gibtsnicht VALUES (1);", ""});
  auto r = migrate(*db, broken);
  ASSERT_FALSE(r.ok());
  // The error message names the migration by its four-digit number and its name.
  EXPECT_NE(r.error().message.find("0003_kaputt"), std::string::npos);
  EXPECT_EQ(schema_level(*db).value(), 2);
  EXPECT_FALSE(exists(*db, "c"));
  // A migration that landed late with a lower number still runs once.
  std::vector<Migration> late = {good[0], good[1], {4, "vier", "CREATE TABLE d (w integer);", ""}};
  // With 3 absent, 4 runs and the level becomes 4. Adding 3 afterwards still runs it although 4 is
  // higher, and the level stays 4.
  EXPECT_EQ(migrate(*db, late).value(), 4);
  late.insert(late.begin() + 2, {3, "drei", "CREATE TABLE c (z integer);", ""});
  EXPECT_EQ(migrate(*db, late).value(), 4);
  EXPECT_TRUE(exists(*db, "c"));
  EXPECT_EQ(format_level(7), "0007");
  EXPECT_FALSE(embedded_migrations().empty());
}

// Two databases on the same data stand for two server processes. Each number is taken
// and used (a unique row) in one transaction, so a duplicate would fail and a gap show.
TEST_P(DatabaseTest, CountersStayGaplessUnderConcurrentWritersOfTwoProcesses) {
  auto a = open();
  auto b = open();
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(a->write([](Session& s) {
                 return s.execute_script(
                     "CREATE TABLE number_ranges (id text PRIMARY KEY, current_value integer NOT NULL);"
                     "CREATE TABLE issued (n integer PRIMARY KEY);"
                     "INSERT INTO number_ranges VALUES ('re-2026', 0);");
               }).ok());
  // Each take draws the next value and inserts it as the primary key of issued in the same write
  // transaction. With keep false the work fails afterwards, so both the draw and the row roll
  // back.
  auto take = [](Database& db, bool keep) {
    return db.write([&](Session& s) -> Status {
      auto n = take_next_value(s, "number_ranges", "current_value", "id", std::string("re-2026"));
      if (!n) return n.error();
      auto r = s.query("INSERT INTO issued (n) VALUES (" + s.dialect().placeholder(1) + ")", {*n});
      if (!r) return r.error();
      return keep ? ok_status() : make_error("P0001", "Abbruch nach dem Ziehen");
    });
  };
  // A number taken by work that fails is handed out again.
  EXPECT_EQ(take(*a, false).error().code, "P0001");
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  // Fifty threads take numbers at once, even indices on b and odd ones on a. Any conflict shows up
  // as a failed take and is counted.
  for (int i = 0; i < 50; ++i)
    threads.emplace_back([&, i] {
      Status st = take(i % 2 ? *a : *b, true);
      if (!st) {
        ++failures;
        ADD_FAILURE() << st.error().code << " " << st.error().message << " " << st.error().detail;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  std::vector<int64_t> numbers;
  int64_t counter = 0;
  ASSERT_TRUE(b->read([&](Session& s) -> Status {
                 auto r = s.query("SELECT n FROM issued ORDER BY n");
                 if (!r) return r.error();
                 for (auto& row : r->rows) numbers.push_back(std::get<int64_t>(row[0]));
                 auto c = s.query("SELECT current_value FROM number_ranges");
                 if (!c) return c.error();
                 counter = std::get<int64_t>(c->rows[0][0]);
                 return ok_status();
               }).ok());
  // The aborted take drew 1 and rolled back. The fifty committed takes must therefore hold exactly
  // 1 to 50 with no gap, and the counter must end at 50, not 51.
  std::vector<int64_t> expected(50);
  for (int i = 0; i < 50; ++i) expected[static_cast<size_t>(i)] = i + 1;
  EXPECT_EQ(numbers, expected);
  EXPECT_EQ(counter, 50);
  // A range id with no row must fail with P0002 rather than create a row or answer a number.
  Status missing = a->write([](Session& s) -> Status {
    auto n = take_next_value(s, "number_ranges", "current_value", "id", std::string("gibt-es-nicht"));
    if (!n) return n.error();
    return ok_status();
  });
  EXPECT_EQ(missing.error().code, "P0002");
}

// What another process wrote reaches this one's observer (on SQLite, where one process
// owns the file, its own writes do): committed rows only, in column order, whole even
// when a row is larger than one notification.
TEST_P(DatabaseTest, CommittedChangesReachTheObserverOfEveryProcess) {
  // On SQLite the observing database also writes. On PostgreSQL a second Database writes, so the
  // changes have to travel through the listener connection.
  auto observing = open();
  ASSERT_TRUE(observing);
  ASSERT_TRUE(observing
                  ->write([](Session& s) {
                    return s.execute_script("CREATE TABLE notes (id text PRIMARY KEY, n integer, body text)");
                  })
                  .ok());
  std::mutex mu;
  std::condition_variable cv;
  std::vector<RowChange> seen;
  // The callback may run on another thread, so it appends under mu and wakes the waiting test.
  observing->observe_changes({"notes"}, [&](std::vector<RowChange>&& changes) {
    std::lock_guard lock(mu);
    for (auto& c : changes) seen.push_back(std::move(c));
    cv.notify_all();
  });
  auto other = postgres() ? open() : nullptr;
  Database& writer = other ? *other : *observing;
  auto run = [&](const std::string& sql, const std::vector<Value>& params, bool commit) {
    return writer.write([&](Session& s) -> Status {
      auto r = s.query(sql, params);
      if (!r) return r.error();
      return commit ? ok_status() : make_error("P0001", "zurück");
    });
  };
  // 20000 bytes plus three umlauts of two bytes each in UTF-8, so the update's change is larger
  // than one notification and multibyte text has to arrive whole.
  std::string big(20000, 'x');
  big += "äöü";
  ASSERT_TRUE(
      run("INSERT INTO notes (id, n, body) VALUES (?1, ?2, ?3)", {std::string("a"), int64_t{1}, nullptr}, true));
  // This insert is rolled back and must never reach the observer.
  ASSERT_FALSE(run("INSERT INTO notes (id, n) VALUES (?1, ?2)", {std::string("zurück"), int64_t{9}}, false));
  ASSERT_TRUE(run("UPDATE notes SET body = ?1 WHERE id = 'a'", {big}, true));
  ASSERT_TRUE(run("DELETE FROM notes WHERE id = 'a'", {}, true));
  std::unique_lock lock(mu);
  // Waits up to 10 s for three changes. Exactly three means the rolled-back insert did not arrive
  // among them.
  ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return seen.size() >= 3; })) << seen.size();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].kind, RowChange::Kind::Insert);
  EXPECT_EQ(seen[0].table, "notes");
  // Values come in table column order, with NULL as nullptr, on both engines.
  EXPECT_EQ(seen[0].new_values, (std::vector<Value>{std::string("a"), int64_t{1}, nullptr}));
  EXPECT_EQ(seen[1].kind, RowChange::Kind::Update);
  EXPECT_EQ(seen[1].old_values, (std::vector<Value>{std::string("a"), int64_t{1}, nullptr}));
  EXPECT_EQ(seen[1].new_values, (std::vector<Value>{std::string("a"), int64_t{1}, big}));
  EXPECT_EQ(seen[2].kind, RowChange::Kind::Delete);
  EXPECT_EQ(seen[2].old_values, (std::vector<Value>{std::string("a"), int64_t{1}, big}));
}

// PostgreSQL would cut a text at NUL and SQLite would keep it: both refuse it, on every
// kind of statement, before anything is stored.
TEST_P(DatabaseTest, TextWithNulIsRefusedBeforeItIsStored) {
  auto db = open();
  ASSERT_TRUE(db->write([](Session& s) { return s.execute_script("CREATE TABLE t (id integer, v text)"); }).ok());
  // A one-character string holding NUL. The cases put it in the middle, alone, at the end next to
  // an integer parameter, and in a SELECT parameter.
  const std::string nul(1, '\0');
  struct Case {
    std::string sql;
    std::vector<Value> params;
  } cases[] = {
      {"INSERT INTO t (id, v) VALUES (1, ?1)", {"Nul" + nul + "l"}},
      {"INSERT INTO t (id, v) VALUES (2, ?1)", {nul}},
      {"INSERT INTO t (id, v) VALUES (?1, ?2)", {int64_t{3}, "ende" + nul}},
      {"SELECT v FROM t WHERE v = ?1", {"a" + nul}},
  };
  for (const auto& c : cases) {
    const std::string& sql = c.sql;
    Status st = db->write([&](Session& s) -> Status {
      auto r = s.query(sql, c.params);
      if (!r) return r.error();
      return ok_status();
    });
    ASSERT_FALSE(st.ok()) << sql;
    // Every case, the SELECT included, must fail with 22021 and the same message.
    EXPECT_EQ(st.error().code, "22021") << sql;
    EXPECT_EQ(st.error().message, "Text darf kein Nullzeichen (\\u0000) enthalten.");
  }
  // The JSON escape is six plain characters, not NUL.
  ASSERT_TRUE(db->write([&](Session& s) -> Status {
                  auto r = s.query("INSERT INTO t (id, v) VALUES (9, ?1)", {std::string(R"({"a":"x\u0000y"})")});
                  return r ? ok_status() : Status(r.error());
                }).ok());
  Status read = db->read([](Session& s) -> Status {
    auto r = s.query("SELECT id FROM t");
    if (!r) return r.error();
    // Row 9 must be the only row in the table, which also shows that none of the refused inserts
    // stored anything.
    EXPECT_EQ(r->rows, (std::vector<std::vector<Value>>{{int64_t{9}}}));
    return ok_status();
  });
  EXPECT_TRUE(read.ok());
}

// Every commit the engine acknowledges is on the disk: the SQLite writer syncs its log
// at each commit, PostgreSQL keeps synchronous_commit on even where the server turns it
// off (the test cluster does); the start output says which.
TEST_P(DatabaseTest, AcknowledgedCommitsAreDurable) {
  auto db = open();
  std::string mode;
  ASSERT_TRUE(db->write([&](Session& s) -> Status {
                  auto r = s.query(postgres() ? "SHOW synchronous_commit" : "PRAGMA synchronous");
                  if (!r) return r.error();
                  mode = postgres() ? std::get<std::string>(r->rows.at(0).at(0))
                                    : std::to_string(std::get<int64_t>(r->rows.at(0).at(0)));
                  return ok_status();
                }).ok());
  EXPECT_EQ(mode, postgres() ? "on" : "2");  // SQLite: 2 is FULL
  // durability() is the text the start output prints, and each engine must name its setting there.
  EXPECT_NE(db->durability().find(postgres() ? "synchronous_commit=on" : "WAL, synchronous=FULL"), std::string::npos)
      << db->durability();
}

// An installation's SQLite file copied into the engine under test: all migrations
// (plus a table with a hash chain whose rows point to each other), all rows, checked.
TEST_P(DatabaseTest, AnInstallationIsCopiedWholeAndChecked) {
  // The source is always an SQLite file in the case directory, and the target is the engine under
  // test.
  SqliteOptions o;
  o.path = dir_ + "/quelle.db";
  auto source = open_sqlite(o);
  ASSERT_TRUE(source.ok());
  std::vector<Migration> migrations = embedded_migrations();
  // An extra migration adds a table with uuid, jsonb, numeric, boolean and timestamptz columns and
  // a reference to itself, so the copy has to convert types and handle rows that point to each
  // other.
  migrations.push_back({9999, "test_belege",
                        "CREATE TABLE belege (id uuid PRIMARY KEY, storno_von uuid REFERENCES belege (id),"
                        " hash text, prev_hash text, final boolean NOT NULL DEFAULT 0 CHECK (final IN (0, 1)),"
                        " daten jsonb, betrag numeric, erstellt timestamptz);",
                        ""});
  auto migrated = migrate(**source, migrations);
  ASSERT_TRUE(migrated.ok()) << migrated.error().message << " " << migrated.error().detail;
  // b2's prev_hash h1 equals b1's hash, which makes the two-row chain the report counts. b2 gets
  // its storno_von link only once b1 exists.
  ASSERT_TRUE((*source)
                  ->write([](Session& s) {
                    // The cancellation comes first in the file but points to the later row.
                    return s.execute_script(
                        "INSERT INTO belege VALUES ('b2', NULL, 'h2', 'h1', 1, '{\"a\":[1,2]}', 12.5, "
                        "'2026-01-02T00:00:00.000Z');"
                        "INSERT INTO belege VALUES ('b1', NULL, 'h1', NULL, 1, NULL, 1200, '2026-01-01T00:00:00.000Z');"
                        "UPDATE belege SET storno_von = 'b1' WHERE id = 'b2';"
                        "INSERT INTO profiles (id, email, ui_prefs, created_at, updated_at)"
                        " VALUES ('p1', 'anna@example.de', '{\"x\":\"Ä\"}', '2026-01-01T00:00:00.000Z', "
                        "'2026-01-01T00:00:00.000Z');");
                  })
                  .ok());
  auto target = open();
  ASSERT_TRUE(target);
  std::vector<std::string> lines;
  // copy_database builds the target's schema from the given migrations and reports progress lines
  // through the callback.
  auto report = copy_database(**source, *target, migrations, [&](const std::string& l) { lines.push_back(l); });
  ASSERT_TRUE(report.ok()) << report.error().message << " " << report.error().detail;
  EXPECT_EQ(report->level, 9999);
  // Both belege rows belong to the hash chain.
  EXPECT_EQ(report->chained_rows, 2);
  std::map<std::string, int64_t> counts;
  for (const auto& t : report->tables) counts[t.name] = t.rows;
  EXPECT_EQ(counts["belege"], 2);
  EXPECT_EQ(counts["profiles"], 1);
  EXPECT_EQ(counts["roles"], 4);  // the shipped roles once, not twice
  EXPECT_FALSE(lines.empty());
  Status read = target->read([](Session& s) -> Status {
    auto r = s.query("SELECT final, daten, betrag FROM belege WHERE id = ?1", {std::string("b2")});
    if (!r) return r.error();
    // On PostgreSQL these values come back through rows_of: the boolean as 1, the jsonb without
    // spaces and the numeric 12.5 as a double.
    EXPECT_EQ(r->rows.at(0), (std::vector<Value>{int64_t{1}, std::string("{\"a\":[1,2]}"), 12.5}));
    return ok_status();
  });
  EXPECT_TRUE(read.ok());

  // Only into an empty database; a broken chain is found.
  EXPECT_EQ(copy_database(**source, *target, migrations, [](const std::string&) {}).error().code, "db_not_empty");
  ASSERT_TRUE((*source)
                  ->write([](Session& s) { return s.execute_script("UPDATE belege SET hash = 'x1' WHERE id = 'b1'"); })
                  .ok());
  // Changing b1's hash breaks b2's link to it. A fresh SQLite file serves as the target because
  // the first target is no longer empty.
  auto second = open_sqlite(SqliteOptions{dir_ + "/ziel.db"});
  ASSERT_TRUE(second.ok());
  auto broken = copy_database(**source, **second, migrations, [](const std::string&) {});
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error().code, "db_copy_mismatch");
  EXPECT_NE(broken.error().message.find("Hash-Kette"), std::string::npos) << broken.error().message;
}

// A file from before NUL was refused: the copy names the row and leaves the target
// untouched, so that it runs again once the text is corrected.
TEST_P(DatabaseTest, ACopyRefusesNulBeforeTouchingTheTarget) {
  // The source is an SQLite file migrated to the embedded schema. The NUL is written through SQL
  // text with char(0), so no bound-parameter check can refuse it.
  auto source = open_sqlite(SqliteOptions{dir_ + "/quelle.db"});
  ASSERT_TRUE(source.ok());
  ASSERT_TRUE(migrate(**source, embedded_migrations()).ok());
  // Unbound SQL, as the old server could store it.
  ASSERT_TRUE((*source)
                  ->write([](Session& s) {
                    return s.execute_script(
                        "INSERT INTO profiles (id, email, full_name, created_at, updated_at) VALUES ('p1', 'a@b.de',"
                        " 'Nul' || char(0) || 'l', '2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z')");
                  })
                  .ok());
  auto target = open();
  ASSERT_TRUE(target);
  // The refusal names the table, the column and the row's id.
  auto refused = copy_database(**source, *target, embedded_migrations(), [](const std::string&) {});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().code, "22021");
  EXPECT_EQ(refused.error().message,
            "In „profiles“, Spalte „full_name“ (Zeile p1), steht ein Nullzeichen (\\u0000), das PostgreSQL nicht "
            "speichern kann. Bitte den Text korrigieren und erneut kopieren; PostgreSQL bleibt unverändert.");
  // Neither profiles nor the migration table exists afterwards, so the scan ran before the
  // target's schema was created.
  EXPECT_FALSE(exists(*target, "profiles"));
  EXPECT_FALSE(exists(*target, "schema_migrations"));

  // Once the text is corrected, the same target accepts the copy.
  ASSERT_TRUE(
      (*source)->write([](Session& s) { return s.execute_script("UPDATE profiles SET full_name = 'Null'"); }).ok());
  auto copied = copy_database(**source, *target, embedded_migrations(), [](const std::string&) {});
  ASSERT_TRUE(copied.ok()) << copied.error().message << " " << copied.error().detail;
}

}  // namespace
}  // namespace velkor::db
