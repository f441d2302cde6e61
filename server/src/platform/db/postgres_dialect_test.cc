/*
 * Runs the two text rewrites on fixed inputs and checks the PostgreSQL text they produce. The
 * placeholder and column-type cases compare the whole output byte for byte, so even doubled spaces
 * left behind by a rewrite are part of the expected text. The trigger case only searches for
 * fragments, so the layout between those fragments is free to change. Each failing expectation
 * prints its input, and the trigger case also prints the full rewritten script.
 */
#include "platform/db/postgres_dialect.h"

#include <gtest/gtest.h>

namespace velkor::db {
namespace {

// Each pair is an input and its exact output. The cases cover a doubled quote inside a literal, a
// dollar-quoted block, a bare "?", and multibyte text inside a literal that must not upset the
// scan.
TEST(RewritePlaceholders, NumberedMarksBecomeDollarsOutsideLiteralsAndComments) {
  std::pair<std::string, std::string> cases[] = {
      {"SELECT * FROM t WHERE a = ?1 AND b = ?12", "SELECT * FROM t WHERE a = $1 AND b = $12"},
      {"SELECT '?1', \"?2\", ?3 -- ?4\n/* ?5 */ FROM t", "SELECT '?1', \"?2\", $3 -- ?4\n/* ?5 */ FROM t"},
      {"SELECT 'it''s ?1' || ?2", "SELECT 'it''s ?1' || $2"},
      {"SELECT $$ ?1 $$, ?2", "SELECT $$ ?1 $$, $2"},
      {"SELECT ? FROM t", "SELECT ? FROM t"},
      {"SELECT 'ÄÖÜ ?1' WHERE x = ?1", "SELECT 'ÄÖÜ ?1' WHERE x = $1"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(rewrite_placeholders(in), out) << in;
}

// Besides the type domains, these cases fix the other rewrites. Two-argument max/min become
// greatest/least, but one-argument max stays an aggregate. GLOB becomes an anchored regex, with
// "*" turned into ".*" and "?" into ".". IS / IS NOT between values become NOT DISTINCT / DISTINCT
// FROM, while IS NULL and IS NOT TRUE stay as they are.
TEST(RewriteMigration, ColumnTypesBecomeDomainsOnlyInTypePosition) {
  std::pair<std::string, std::string> cases[] = {
      {"CREATE TABLE a (id uuid PRIMARY KEY, on_off boolean NOT NULL DEFAULT 0, data jsonb, at timestamptz);",
       "CREATE TABLE a (id vk_uuid PRIMARY KEY, on_off vk_boolean NOT NULL DEFAULT 0, data vk_json, at "
       "vk_timestamptz);"},
      // A column named like a type keeps its name; its type still changes.
      {"CREATE TABLE b (date date, \"uuid\" uuid, json text);",
       "CREATE TABLE b (date vk_date, \"uuid\" vk_uuid, json text);"},
      {"ALTER TABLE profiles ADD COLUMN theme jsonb;", "ALTER TABLE profiles ADD COLUMN theme vk_json;"},
      {"ALTER TABLE p ADD COLUMN date text;", "ALTER TABLE p ADD COLUMN date text;"},
      {"ALTER TABLE p ALTER COLUMN x TYPE boolean;", "ALTER TABLE p ALTER COLUMN x TYPE vk_boolean;"},
      // Literals, comments, checks and other statements stay as they are.
      {"CREATE TABLE c (k text DEFAULT 'uuid' CHECK (k <> 'date')); -- flag boolean",
       "CREATE TABLE c (k text DEFAULT 'uuid' CHECK (k <> 'date')); -- flag boolean"},
      {"CREATE VIEW v AS SELECT CAST(x AS date) AS d FROM t; CREATE TABLE d (x date);",
       "CREATE VIEW v AS SELECT CAST(x AS date) AS d FROM t; CREATE TABLE d (x vk_date);"},
      {"INSERT INTO t (flag) VALUES ('boolean');", "INSERT INTO t (flag) VALUES ('boolean');"},
      // SQLite's own functions and operators.
      {"CREATE VIEW v AS SELECT max(a, 0), min(a, b, c), max(a) FROM t WHERE k NOT GLOB '*[^A-Z0-9]*' AND n GLOB "
       "'R?-*';",
       "CREATE VIEW v AS SELECT greatest(a, 0), least(a, b, c), max(a) FROM t WHERE k  !~ '^.*[^A-Z0-9].*$' AND n ~ "
       "'^R.-.*$';"},
      // Null-safe comparisons.
      {"CREATE VIEW v AS SELECT a IS NOT b, a IS c, a IS NULL, a IS NOT NULL, a IS NOT TRUE FROM t;",
       "CREATE VIEW v AS SELECT a IS DISTINCT FROM  b, a IS NOT DISTINCT FROM c, a IS NULL, a IS NOT NULL, a IS NOT "
       "TRUE FROM t;"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(rewrite_migration(in), out) << in;
}

// One SQLite script holds two triggers and a table. The table line shows that type rewriting still
// runs on statements that follow the triggers.
TEST(RewriteMigration, TriggersBecomeFunctionsWithRowTriggers) {
  std::string sqlite =
      "CREATE TRIGGER c_ai AFTER INSERT ON contacts BEGIN\n"
      "  INSERT INTO search_entries (entity_id, title) SELECT new.id, CASE WHEN new.x THEN 'a' END WHERE "
      "new.deleted_at IS NULL;\n"
      "END;\n"
      "CREATE TRIGGER IF NOT EXISTS d_bu BEFORE UPDATE OF betrag ON docs WHEN old.final = 1 BEGIN\n"
      "  SELECT RAISE(ABORT, 'Festgeschrieben.');\n"
      "  SELECT RAISE(ABORT, 'Nicht löschen.') WHERE new.deleted_at IS NOT NULL;\n"
      "END;\n"
      "CREATE TABLE t (flag boolean);";
  // Each SQLite trigger should become a plpgsql function named after the trigger with "_fn", plus
  // a FOR EACH ROW trigger that calls it. Each RAISE(ABORT, ...) should become RAISE EXCEPTION
  // with ERRCODE P0001, the same code sqlite_error gives a trigger abort on SQLite.
  std::string pg = rewrite_migration(sqlite);
  for (const char* part :
       {"CREATE OR REPLACE FUNCTION \"c_ai_fn\"() RETURNS trigger LANGUAGE plpgsql AS $velkor$",
        "SELECT new.id, CASE WHEN new.x THEN 'a' END WHERE new.deleted_at IS NULL;",
        "CREATE OR REPLACE TRIGGER \"c_ai\"  AFTER INSERT ON contacts  FOR EACH ROW EXECUTE FUNCTION \"c_ai_fn\"();",
        "RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = 'Festgeschrieben.';",
        "IF ( new.deleted_at IS NOT NULL) THEN RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = 'Nicht löschen.'; "
        "END IF;",
        // The condition moves into the function: PostgreSQL allows no subquery in WHEN.
        "IF ( old.final = 1 ) THEN\n  RAISE EXCEPTION",
        "BEFORE UPDATE OF betrag ON docs  FOR EACH ROW EXECUTE FUNCTION \"d_bu_fn\"();",
        "IF TG_OP = 'DELETE' THEN RETURN OLD; END IF;", "CREATE TABLE t (flag vk_boolean);"})
    EXPECT_NE(pg.find(part), std::string::npos) << part << "\n---\n" << pg;
}

}  // namespace
}  // namespace velkor::db
