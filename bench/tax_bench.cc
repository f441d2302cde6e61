// The VAT return over a year of 200,000 stored tax bookings (half sales, half
// purchases) against a plain SUM over the same rows, in the same run: what reading the
// rows into the report costs beyond the database's own aggregation. SQLite in a
// temporary directory; PostgreSQL when VELKOR_TEST_POSTGRES names a server.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "books/tax/reports/ustva.h"
#include "common/crypto.h"
#include "platform/app/instance.h"
#include "platform/db/postgres_database.h"
#include "platform/db/values.h"
#include "subsystems.h"

namespace {

using namespace velkor;

// Number of bookings inserted, and the items counted per iteration in both benchmarks, so their
// items-per-second figures compare row for row.
constexpr int kRows = 200000;

// Builds one instance in a fresh temporary directory and fills it with one company, one workspace
// and kRows tax bookings, all inside a single database write. The ids are fixed texts so both
// benchmarks can query the same workspace.
struct Fixture {
  std::string dir;
  std::unique_ptr<app::Instance> inst;
  std::string area = "b0000000-0000-4000-8000-0000000000b1";
  std::string company = "c0000000-0000-4000-8000-0000000000c1";

  Fixture() {
    dir = (std::filesystem::temp_directory_path() / ("velkor-taxbench-" + random_uuid())).string();
    std::filesystem::create_directories(dir);
    auto settings = load_settings(dir, [](const char*) -> const char* { return nullptr; });
    if (!settings) std::abort();
    Settings s = *settings;
    s.port = 0;
    // When the variable is set and not empty, a new database with a random eight-character suffix
    // is created, so runs never share rows. Otherwise the database from load_settings for the
    // directory is used.
    if (const char* server = std::getenv("VELKOR_TEST_POSTGRES"); server && *server) {
      auto url = db::create_postgres_database(server, "velkor_taxbench_" + random_uuid().substr(0, 8));
      if (!url) std::abort();
      s.database_url = *url;
    }
    auto started = app::start_instance(s, all_subsystems(), [](std::string_view) {});
    if (!started) std::abort();
    inst = std::move(started).value();
    // Any failed insert returns its error from the callback, and the constructor then aborts.
    auto st = inst->database->write([&](db::Session& q) -> Status {
      auto u = q.query(
          "INSERT INTO unternehmen (id, name, taxation, created_at, updated_at) VALUES (?1, 'Bank GmbH', "
          "'accrual', 'x', 'x')",
          {company});
      if (!u) return u.error();
      auto w = q.query(
          "INSERT INTO workspaces (id, name, unternehmen_id, created_at, updated_at) VALUES (?1, 'Bereich', "
          "?2, 'x', 'x')",
          {area, company});
      if (!w) return w.error();
      for (int i = 0; i < kRows; ++i) {
        // Even i are sales and odd i are purchases, giving 100,000 of each.
        const bool sale = i % 2 == 0;
        // Month is i%12+1 and day is i%28+1, each zero-padded. For i=13 this gives "2026-02-14".
        // Days never exceed 28, so every date is valid and falls inside the year both queries ask
        // for.
        const std::string day = "2026-" + std::string(i % 12 < 9 ? "0" : "") + std::to_string(i % 12 + 1) + "-" +
                                std::string(i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1);
        // Net runs from 1000 to 5999 cents. Tax is net*19/100 with integer division, so net 1001
        // gives tax 190 and gross 1191.
        const int64_t net = 1000 + i % 5000;
        // Sales fill kz_basis "81", basis_cents and geschuldet_cents and leave kz_vorsteuer null.
        // Purchases do the reverse with "66" and vorsteuer_cents. All other amounts are zero.
        auto r = q.query(
            "INSERT INTO steuer_buchungen (id, workspace_id, unternehmen_id, quelle, quelle_id, gruppe, beleg_typ, "
            "seite, kategorie, satz, land_klasse, tag, rechnungstag, netto_cents, steuer_cents, brutto_cents, "
            "kz_basis, "
            "basis_cents, kz_vorsteuer, geschuldet_cents, vorsteuer_cents, euer_zeile, euer_cents, regelstand, "
            "created_at) VALUES (?1, ?2, ?3, ?4, ?5, 0, ?6, ?7, 'standard', '19', 'DE', ?8, ?8, ?9, ?10, ?11, ?12, "
            "?13, "
            "?14, ?15, ?16, '15', ?9, 1, 'x')",
            {random_uuid(), area, company, std::string(sale ? "dokument" : "ausgabe"), random_uuid(),
             std::string(sale ? "invoice" : "expense"), std::string(sale ? "ausgang" : "eingang"), day, net,
             net * 19 / 100, net + net * 19 / 100, sale ? db::Value(std::string("81")) : db::Value(nullptr),
             sale ? net : int64_t{0}, sale ? db::Value(nullptr) : db::Value(std::string("66")),
             sale ? net * 19 / 100 : int64_t{0}, sale ? int64_t{0} : net * 19 / 100});
        if (!r) return r.error();
      }
      return ok_status();
    });
    if (!st) std::abort();
  }
  // The instance is released before the directory is deleted, so the database is closed before its
  // files go.
  ~Fixture() {
    inst.reset();
    std::filesystem::remove_all(dir);
  }
};

// Function-local static: built on the first call, shared by both benchmarks, and destroyed at
// program exit. Each benchmark calls it before its timed loop, so setup is never measured.
Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_ReportUstvaYear(benchmark::State& state) {
  Fixture& f = fixture();
  // Only the company id is set; every other regime field keeps its default.
  books::tax::CompanyRegime regime;
  regime.id = f.company;
  for (auto _ : state) {
    Json answer;
    auto st = f.inst->database->read([&](db::Session& s) -> Status {
      auto a = books::tax::ustva_answer(s, f.area, regime, CivilDate(2026, 1, 1), CivilDate(2026, 12, 31));
      if (!a) return a.error();
      answer = *a;
      return ok_status();
    });
    // A failed read short-circuits before the JSON lookup. A report whose kennzahl 81 is not
    // positive is also marked as an error.
    if (!st || answer["kennzahlen"]["81"].get<int64_t>() <= 0) state.SkipWithError("report_ustva failed");
  }
  // Items are iterations times kRows, so the throughput is reported in bookings per second.
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ReportUstvaYear)->Unit(benchmark::kMillisecond);

void BM_PlainSumYear(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    int64_t base = 0;
    auto st = f.inst->database->read([&](db::Session& s) -> Status {
      // The sums are cast to bigint so both databases return integers for db::int_of.
      auto r = s.query(
          "SELECT CAST(sum(basis_cents) AS bigint), CAST(sum(geschuldet_cents) AS bigint), "
          "CAST(sum(vorsteuer_cents) AS bigint) FROM steuer_buchungen WHERE workspace_id = ?1 AND tag >= "
          "'2026-01-01' AND tag <= '2026-12-31'",
          {f.area});
      if (!r) return r.error();
      // An aggregate without GROUP BY always yields exactly one row. Only the first sum is
      // checked.
      base = db::int_of(r->rows[0][0]);
      return ok_status();
    });
    if (!st || base <= 0) state.SkipWithError("sum failed");
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_PlainSumYear)->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies main, which runs every BENCHMARK registered above.
BENCHMARK_MAIN();
