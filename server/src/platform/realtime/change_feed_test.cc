// The path of a committed write to the realtime wire: the database reports committed
// rows only, the feed types them as /rest does, and the protocol filters and shapes
// them for one subscription.
#include "platform/realtime/change_feed.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/db/sqlite_database.h"
#include "platform/realtime/protocol.h"

namespace velkor::realtime {
namespace {

using Kind = db::RowChange::Kind;

class ChangeFeedTest : public ::testing::Test {
 protected:
  // Each test gets a fresh SQLite file in a temporary directory, a catalog with a rule for notizen
  // only, and one listener collecting every change into seen_.
  void SetUp() override {
    char tmpl[] = "/tmp/velkor-feed-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    db::SqliteOptions o;
    o.path = dir_ + "/t.db";
    database_ = std::move(db::open_sqlite(o)).value();
    // geheim gets no rule, so it stays outside the catalog and the feed.
    ASSERT_TRUE(exec("CREATE TABLE notizen (id uuid PRIMARY KEY, workspace_id uuid, text text, erledigt boolean,"
                     " daten jsonb, anzahl integer); CREATE TABLE geheim (id uuid PRIMARY KEY)")
                    .ok());
    rest::TableRule rule;
    rule.table = "notizen";
    rule.scope = rest::Scope::Workspace;
    rule.scope_column = "workspace_id";
    catalog_ = std::make_unique<rest::Catalog>(std::move(rest::Catalog::load(*database_, {rule})).value());
    feed_ = std::make_unique<ChangeFeed>(*catalog_, clock_);
    feed_->attach(*database_);
    feed_->listen([this](const std::vector<Change>& changes) {
      for (const Change& c : changes) seen_.push_back(c);
    });
  }
  void TearDown() override {
    // The feed goes first: its destructor delivers what is queued and joins its thread before the
    // directory is removed.
    feed_.reset();
    std::filesystem::remove_all(dir_);
  }
  // Runs sql in one write; fail_after returns an error after the script has run, so the write does
  // not commit.
  Status exec(const std::string& sql, bool fail_after = false) {
    return database_->write([&](db::Session& s) -> Status {
      if (auto r = s.execute_script(sql); !r) return r;
      if (fail_after) return make_error("P0001", "zurück");
      return ok_status();
    });
  }

  std::string dir_;
  // A fixed clock makes commit_timestamp predictable.
  FixedClock clock_{std::chrono::sys_days(std::chrono::year(2026) / 12 / 14)};
  std::unique_ptr<db::Database> database_;
  std::unique_ptr<rest::Catalog> catalog_;
  std::unique_ptr<ChangeFeed> feed_;
  std::vector<Change> seen_;  // written on the feed's thread, read after flush()
};

TEST_F(ChangeFeedTest, ReportsCommittedRowsOfClientTablesTyped) {
  ASSERT_TRUE(exec("INSERT INTO notizen VALUES ('n1', 'a1', 'Hallo', 1, '{\"x\":[1]}', 7)").ok());
  // Fails after executing, so n2 must appear neither in seen_ nor in the later DELETE.
  ASSERT_FALSE(exec("INSERT INTO notizen VALUES ('n2', 'a1', 'verworfen', 0, '{}', 1)", true).ok());
  ASSERT_TRUE(exec("INSERT INTO geheim VALUES ('g1')").ok());  // not a client table
  // DELETE FROM notizen removes only n1, because n2 was never committed; this gives three changes
  // in all.
  ASSERT_TRUE(exec("UPDATE notizen SET text = 'Tschüss' WHERE id = 'n1'; DELETE FROM notizen").ok());
  // After flush every write above has been delivered, so seen_ is safe to read here.
  feed_->flush();

  ASSERT_EQ(seen_.size(), 3u);
  EXPECT_EQ(seen_[0].kind, Kind::Insert);
  // erledigt 1 reads as true and daten as a JSON object, as row_json types them.
  EXPECT_EQ(seen_[0].record, Json::parse(R"({"id":"n1","workspace_id":"a1","text":"Hallo","erledigt":true,
                                             "daten":{"x":[1]},"anzahl":7})"));
  EXPECT_EQ(seen_[0].commit_timestamp, "2026-12-14T00:00:00.000Z");
  EXPECT_EQ(seen_[1].kind, Kind::Update);
  EXPECT_EQ(seen_[1].old_record["text"], "Hallo");
  EXPECT_EQ(seen_[1].record["text"], "Tschüss");
  EXPECT_EQ(seen_[2].kind, Kind::Delete);
  EXPECT_EQ(seen_[2].old_record["workspace_id"], "a1");
  EXPECT_TRUE(seen_[2].record.empty());
}

TEST_F(ChangeFeedTest, BindingsFilterByEventAndOneColumn) {
  auto parse = [&](const std::string& text) { return parse_binding(Json::parse(text), *catalog_); };
  auto b = parse(R"({"event":"*","schema":"public","table":"notizen","filter":"anzahl=eq.7"})");
  ASSERT_TRUE(b.ok()) << b.error().message;
  // text holds "eq.7" to show that only the anzahl column is looked at.
  Json row = {{"anzahl", 7}, {"erledigt", true}, {"text", "eq.7"}};
  EXPECT_TRUE(binding_matches(*b, Kind::Insert, row));  // numbers compare by their text
  EXPECT_FALSE(binding_matches(*b, Kind::Delete, {{"anzahl", 8}}));
  // A null in the filter column never matches.
  EXPECT_FALSE(binding_matches(*b, Kind::Update, {{"anzahl", nullptr}}));
  auto inserts = parse(R"({"event":"INSERT","schema":"public","table":"notizen","filter":"erledigt=eq.true"})");
  ASSERT_TRUE(inserts.ok());
  EXPECT_TRUE(binding_matches(*inserts, Kind::Insert, row));
  EXPECT_FALSE(binding_matches(*inserts, Kind::Update, row));

  // Each is refused: a table outside the catalog, no table, an unsupported event, a schema other
  // than public, an operator other than eq, an empty column, an unknown column.
  for (const char* bad : {R"({"event":"*","schema":"public","table":"geheim"})", R"({"event":"*","schema":"public"})",
                          R"({"event":"TRUNCATE","schema":"public","table":"notizen"})",
                          R"({"event":"*","schema":"auth","table":"notizen"})",
                          R"({"event":"*","schema":"public","table":"notizen","filter":"anzahl=gt.1"})",
                          R"({"event":"*","schema":"public","table":"notizen","filter":"=eq.1"})",
                          R"({"event":"*","schema":"public","table":"notizen","filter":"fehlt=eq.1"})"}) {
    auto r = parse(bad);
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_EQ(r.error().code, "bad_binding");
  }
}

TEST_F(ChangeFeedTest, ADeleteShowsOnlyTheKey) {
  const rest::Table& t = *catalog_->table("notizen");
  Json old = {{"id", "n1"}, {"workspace_id", "a1"}, {"text", "vertraulich"}};
  // The old row carries text, but a delete's old_record is cut to the key column id.
  Json data = Json::parse(change_data(t, Kind::Delete, Json::object(), old, "2026-12-14T00:00:00.000Z"));
  EXPECT_EQ(data["old_record"], Json({{"id", "n1"}}));
  EXPECT_FALSE(data.contains("record"));
  EXPECT_EQ(data["type"], "DELETE");
  // Index 3 is erledigt, the fourth column in table order, with its wire type.
  EXPECT_EQ(data["columns"][3], Json({{"name", "erledigt"}, {"type", "bool"}}));
  // List form (object_form false): a five-element array whose element 4 holds ids and the spliced
  // data.
  Json message = Json::parse(change_message("7", "realtime:n", {3, 4}, data.dump(), false));
  EXPECT_EQ(message[0], "7");
  EXPECT_EQ(message[3], "postgres_changes");
  EXPECT_EQ(message[4]["ids"], Json({3, 4}));
  EXPECT_EQ(message[4]["data"], data);
}

TEST(RealtimeFrames, ReadOnlyWellFormedFrames) {
  // List form: join_ref, ref, topic, event, payload.
  auto f = parse_frame(R"(["1","2","realtime:x","phx_join",{"config":{}}])", false);
  ASSERT_TRUE(f.ok());
  EXPECT_EQ(f->topic, "realtime:x");
  // Object form with member names.
  EXPECT_TRUE(parse_frame(R"({"topic":"phoenix","event":"heartbeat","payload":{},"ref":"5"})", true).ok());
  // Refused: empty text, non-JSON, an empty list, four elements, an empty topic, a list payload,
  // an object ref, a numeric event.
  for (const char* bad : {"", "nix", "[]", R"([1,2,3,4])", R"([null,null,"",  "e",{}])", R"([null,null,"t","e",[]])",
                          R"([{},null,"t","e",{}])", R"([null,null,"t",5,{}])"})
    EXPECT_FALSE(parse_frame(bad, false).ok()) << bad;
}

}  // namespace
}  // namespace velkor::realtime
