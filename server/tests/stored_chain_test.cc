// The hash chain of a database that an earlier server wrote (testdata/README.md): every
// stored hash still verifies on the engine under test, and a document finalised now
// links on where the stored chain stopped.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "common/clock.h"
#include "common/crypto.h"
#include "common/source_dir.h"
#include "platform/db/copy_database.h"
#include "platform/db/open_database.h"
#include "platform/db/postgres_database.h"
#include "sales/documents/lifecycle.h"
#include "sales/documents/procedures.h"
#include "sales/documents/rows.h"

namespace velkor::testing {
namespace {

namespace fs = std::filesystem;
using sales::documents::json_of;
using sales::documents::text_of;

constexpr int kStoredDocuments = 5;

class StoredChain : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("velkor-chain-" + random_uuid());
    fs::create_directories(dir_);
    const fs::path copy = dir_ / "velkor.db";
    fs::copy_file(fs::path(source_dir()) / "server/tests/testdata/finalised_documents_level9.sqlite", copy);
    auto sqlite = db::open_database({copy.string(), "", std::chrono::seconds(8)});
    ASSERT_TRUE(sqlite) << sqlite.error().message;
    database_ = std::move(sqlite).value();
    auto level = db::migrate(*database_, db::embedded_migrations());
    ASSERT_TRUE(level) << level.error().message;
    // With a test cluster named, the stored rows move to PostgreSQL as an installation
    // would move them, and the chain is checked there.
    if (const char* server = std::getenv("VELKOR_TEST_POSTGRES"); server && *server) {
      auto url = db::create_postgres_database(server, "velkor_chain_" + random_uuid().substr(0, 8));
      ASSERT_TRUE(url) << url.error().message;
      auto pg = db::open_database({"", *url, std::chrono::seconds(8)});
      ASSERT_TRUE(pg) << pg.error().message;
      auto copied = db::copy_database(*database_, **pg, db::embedded_migrations(), [](const std::string&) {});
      ASSERT_TRUE(copied) << copied.error().message;
      database_ = std::move(pg).value();
    }
  }
  void TearDown() override {
    database_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::string only(const std::string& sql) {
    std::string out;
    auto st = database_->read([&](db::Session& s) -> Status {
      auto r = s.query(sql);
      if (!r) return r.error();
      if (r->rows.size() != 1) return make_error("test", "expected one row", sql);
      out = text_of(r->rows[0][0]);
      return ok_status();
    });
    EXPECT_TRUE(st) << st.error().message << " " << st.error().detail;
    return out;
  }
  Json chain(const std::string& area) {
    Json out;
    auto st = database_->read([&](db::Session& s) -> Status {
      auto r = sales::documents::check_area_chain(s, area);
      if (!r) return r.error();
      out = *r;
      return ok_status();
    });
    EXPECT_TRUE(st) << st.error().message;
    return out;
  }

  fs::path dir_;
  std::unique_ptr<db::Database> database_;
};

TEST_F(StoredChain, StoredHashesVerifyAndANewDocumentLinksOn) {
  const std::string area = only("SELECT id FROM workspaces");
  Json before = chain(area);
  EXPECT_EQ(before["intakt"], true) << before.dump();
  EXPECT_EQ(before["belege"], kStoredDocuments);
  const std::string last_hash = only("SELECT hash FROM documents_fin WHERE chain_seq = 5");

  FixedClock clock(std::chrono::sys_days(std::chrono::year(2027) / 1 / 5) + std::chrono::hours(9));
  const std::string draft = only("SELECT id FROM documents_fin WHERE status = 'draft'");
  auto done = database_->write([&](db::Session& s) -> Status {
    // A corporation now names its registered seat and a VAT id with a valid check digit
    // before it issues another invoice.
    auto company = s.query("SELECT id, company FROM unternehmen");
    if (!company) return company.error();
    for (const auto& row : company->rows) {
      Json data = json_of(row[1]);
      data["seat"] = "Hamburg";
      data["vat_id"] = "DE123456704";  // the stored one has a wrong check digit, now refused
      if (auto seat = s.query("UPDATE unternehmen SET company = ?1 WHERE id = ?2", {data.dump(), text_of(row[0])});
          !seat)
        return seat.error();
    }
    auto d = sales::documents::finalize(s, clock, draft);
    if (!d) return d.error();
    return ok_status();
  });
  ASSERT_TRUE(done) << done.error().message;

  EXPECT_EQ(only("SELECT prev_hash FROM documents_fin WHERE id = '" + draft + "'"), last_hash);
  EXPECT_EQ(only("SELECT id FROM documents_fin WHERE chain_seq = 6"), draft);
  EXPECT_EQ(only("SELECT last_hash FROM document_chains WHERE workspace_id = '" + area + "'"),
            only("SELECT hash FROM documents_fin WHERE id = '" + draft + "'"));
  Json after = chain(area);
  EXPECT_EQ(after["intakt"], true) << after.dump();
  EXPECT_EQ(after["belege"], kStoredDocuments + 1);
}

}  // namespace
}  // namespace velkor::testing
