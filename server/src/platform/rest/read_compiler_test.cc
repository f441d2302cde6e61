// The read compiler over the real schema: whatever a client sends, values only ever
// travel as bound parameters, and every table an answer touches carries the caller's
// scope.
#include "platform/rest/read_compiler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "platform/db/migrations.h"
#include "platform/db/sqlite_database.h"
#include "platform/rest/rest_parser.h"

namespace velkor::rest {
namespace {

// All tests share one migrated SQLite database and one catalog, built once per suite in
// SetUpTestSuite and freed in TearDownTestSuite; tests only read them.
class ReadCompiler : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // mkdtemp rewrites the XXXXXX suffix in place, so the template must be a writable array rather
    // than a literal.
    char tmpl[] = "/tmp/velkor-compiler-XXXXXX";
    dir_ = new std::string(::mkdtemp(tmpl));
    auto db = db::open_sqlite({*dir_ + "/t.db", 1, std::chrono::milliseconds(5000), std::chrono::milliseconds(5000)});
    database_ = std::move(db).value().release();
    ASSERT_TRUE(db::migrate(*database_, db::embedded_migrations()).ok());
    std::vector<TableRule> rules;
    // Three tables are scoped by workspace: workspaces through its own id, and roles and
    // workspace_members through workspace_id, the two column names the embed test looks for.
    for (auto [table, column] : {std::pair{"workspaces", "id"}, std::pair{"roles", "workspace_id"},
                                 std::pair{"workspace_members", "workspace_id"}}) {
      TableRule r;
      r.table = table;
      r.scope = Scope::Workspace;
      r.scope_column = column;
      rules.push_back(r);
    }
    catalog_ = new Catalog(Catalog::load(*database_, rules).value());
  }
  static void TearDownTestSuite() {
    delete catalog_;
    delete database_;
    std::filesystem::remove_all(*dir_);
    delete dir_;
  }

  // Compiles a wire query for a signed-in person without memberships.
  Result<CompiledSql> compile(const std::string& table, std::vector<std::pair<std::string, std::string>> params) {
    auto query = parse_rest_query("GET", params, "");
    if (!query) return query.error();
    // The freshly migrated database holds no memberships for this user, so the loaded access
    // restricts every workspace-scoped table to no rows.
    Caller caller;
    caller.role = Caller::Role::Authenticated;
    caller.user_id = "11111111-1111-4111-8111-111111111111";
    std::optional<Access> access;
    // A failed load is recorded as a test failure, not returned, and access then stays empty.
    EXPECT_TRUE(database_
                    ->read([&](db::Session& s) -> Status {
                      auto a = Access::load(s, caller);
                      if (!a) return a.error();
                      access = std::move(a).value();
                      return ok_status();
                    })
                    .ok());
    // Only table, query and limit are set, so no offset, extra condition or total count enters the
    // SQL.
    ReadPlan plan;
    plan.table = catalog_->table(table);
    plan.query = &*query;
    plan.limit = query->limit;
    // A fresh SqlParams per compile makes the bound values exactly those of this statement, which
    // the placeholder count in ValuesAreAlwaysBound depends on.
    SqlParams p(database_->dialect());
    auto sql = compile_read(*catalog_, *access, plan, p);
    if (!sql) return sql.error();
    return CompiledSql{*sql, p.values()};
  }

  static std::string* dir_;
  static db::Database* database_;
  static Catalog* catalog_;
};

std::string* ReadCompiler::dir_ = nullptr;
db::Database* ReadCompiler::database_ = nullptr;
Catalog* ReadCompiler::catalog_ = nullptr;

TEST_F(ReadCompiler, ValuesAreAlwaysBound) {
  const std::string hostile[] = {"x'); DROP TABLE roles; --", "\" OR 1=1 --", "*/ SELECT 1 /*", "a\\'b"};
  for (const std::string& v : hostile) {
    for (const auto& filter : {"eq." + v, "ilike.*" + v + "*", "in.(\"" + v + "\",b)", "not.like." + v}) {
      auto c = compile("roles", {{"select", "key"}, {"name", filter}});
      if (!c.ok()) {  // a quote inside a quoted list item is malformed grammar, refused as such
        EXPECT_EQ(c.error().code, "PGRST100") << filter;
        continue;
      }
      // The hostile text may reach the database only as a bound value, never inside the SQL text.
      EXPECT_EQ(c->sql.find(v), std::string::npos) << c->sql;
      // Every placeholder has its value, and no value is left without a placeholder.
      std::smatch m;
      // Placeholders have the form ?N and the highest N must equal the number of values: ?1 and ?2
      // with two values passes, ?1 alone with two values fails.
      size_t highest = 0;
      for (std::string rest = c->sql; std::regex_search(rest, m, std::regex(R"(\?(\d+))")); rest = m.suffix())
        highest = std::max<size_t>(highest, std::stoul(m[1]));
      EXPECT_EQ(highest, c->params.size()) << c->sql;
    }
  }
}

TEST_F(ReadCompiler, EveryEmbeddedTableCarriesTheScope) {
  auto c = compile("workspaces", {{"select", "id,roles(key),workspace_members(count)"}});
  ASSERT_TRUE(c.ok()) << c.error().message;
  // The caller belongs nowhere: the top table and both embeds are restricted to nothing.
  std::regex nothing(R"(\"(id|workspace_id)\" IS NULL\)|\b0\b)");
  // The pattern matches an IS NULL test on id or workspace_id before a closing parenthesis, or a
  // standalone 0; at least three are expected, one for the top table and one per embed.
  EXPECT_GE(std::distance(std::sregex_iterator(c->sql.begin(), c->sql.end(), nothing), std::sregex_iterator()), 3)
      << c->sql;
}

TEST_F(ReadCompiler, NamesAreCheckedAgainstTheCatalog) {
  // Each case must fail with its code: unknown names in select, filter or order give 42703, an
  // embed name that no relation matches gives PGRST200, an unknown cast 42704, and the match
  // operator here PGRST100.
  struct Case {
    std::vector<std::pair<std::string, std::string>> params;
    const char* code;
  } cases[] = {
      {{{"select", "nope"}}, "42703"},
      {{{"select", "key"}, {"nope", "eq.1"}}, "42703"},
      {{{"select", "key"}, {"order", "nope.desc"}}, "42703"},
      {{{"select", "key,\"; DROP\"(*)"}}, "PGRST200"},
      {{{"select", "key::evil"}}, "42704"},
      {{{"select", "key"}, {"name", "match.^a"}}, "PGRST100"},
  };
  for (const auto& c : cases) {
    auto r = compile("roles", c.params);
    ASSERT_FALSE(r.ok()) << c.params.back().second;
    EXPECT_EQ(r.error().code, c.code) << c.params.back().second;
  }
}

}  // namespace
}  // namespace velkor::rest
