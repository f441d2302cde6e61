// What durable commits cost on the SQLite file: finalisations and single-row inserts
// per second with synchronous=FULL (what the server runs: the write-ahead log is
// synced at every commit) against synchronous=NORMAL (synced at checkpoints only), in
// the same run, with one writer and with four at once. Each commit is a whole write
// transaction as the server runs it. The files live under TMPDIR (default /tmp): it
// must be on the disk under test, on tmpfs a sync costs nothing.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/clock.h"
#include "common/crypto.h"
#include "documents/lifecycle.h"
#include "platform/db/migrations.h"
#include "platform/db/sqlite_database.h"

namespace {

using namespace velkor;
using Sync = db::SqliteOptions::Sync;

constexpr const char* kCompany = "u0000000-0000-4000-8000-0000000000u1";
constexpr const char* kArea = "b0000000-0000-4000-8000-0000000000b1";
constexpr const char* kCustomer = "f0000000-0000-4000-8000-0000000000f1";

void must(const Status& st) {
  if (!st) {
    std::fprintf(stderr, "durability_bench: %s (%s)\n", st.error().message.c_str(), st.error().detail.c_str());
    std::abort();
  }
}

// A fresh database file with one company, one area and one customer.
struct Fixture {
  std::string dir;
  std::unique_ptr<db::Database> database;

  explicit Fixture(Sync sync) {
    dir = (std::filesystem::temp_directory_path() / ("velkor-durability-" + random_uuid())).string();
    std::filesystem::create_directories(dir);
    db::SqliteOptions options;
    options.path = dir + "/velkor.db";
    options.sync = sync;
    auto opened = db::open_sqlite(options);
    if (!opened) must(opened.error());
    database = std::move(opened).value();
    auto level = db::migrate(*database, db::embedded_migrations());
    if (!level) must(level.error());
    sql(std::string("INSERT INTO unternehmen (id, name, legal_form, company, created_at, updated_at) VALUES ('") +
        kCompany +
        "', 'Bank GmbH', 'gmbh', '{\"name\":\"Bank GmbH\",\"street\":\"Kai 1\",\"zip\":\"20457\",\"city\":"
        "\"Hamburg\",\"country\":\"DE\",\"vat_id\":\"DE123456789\",\"register_number\":\"HRB 1\","
        "\"representatives\":\"A\"}', 'x', 'x')");
    sql(std::string("INSERT INTO workspaces (id, name, unternehmen_id, created_at, updated_at) VALUES ('") + kArea +
        "', 'Bereich', '" + kCompany + "', 'x', 'x')");
    sql(std::string("INSERT INTO companies (id, workspace_id, unternehmen_id, name, address, created_at) VALUES ('") +
        kCustomer + "', '" + kArea + "', '" + kCompany +
        "', 'Kunde AG', '{\"street\":\"Weg 1\",\"zip\":\"28195\",\"city\":\"Bremen\"}', 'x')");
  }
  ~Fixture() {
    database.reset();
    std::filesystem::remove_all(dir);
  }
  void sql(const std::string& text) {
    must(database->write([&](db::Session& s) -> Status {
      auto r = s.query(text);
      return r ? ok_status() : Status(r.error());
    }));
  }
  std::string draft() {
    std::string id = random_uuid();
    must(database->write([&](db::Session& s) -> Status {
      documents::DocumentRow d;
      d.id = id;
      d.workspace_id = kArea;
      d.doc_type = "invoice";
      d.company_id = kCustomer;
      d.issue_date = CivilDate(2026, 6, 1);
      if (auto r = documents_api::insert_document(s, d, "2026-06-01T00:00:00.000Z"); !r) return r;
      std::vector<documents::ItemRow> items(3);
      for (int i = 0; i < 3; ++i) {
        items[i].id = random_uuid();
        items[i].position = i;
        items[i].description = "Position " + std::to_string(i);
        items[i].quantity = "2";
        items[i].unit_price_net_cents = Cents(1999 + i);
        items[i].discount_percent = "0";
        items[i].tax_category = "standard";
      }
      return documents_api::insert_items(s, kArea, id, items, "2026-06-01T00:00:00.000Z");
    }));
    return id;
  }
};

Sync sync_of(const benchmark::State& state) { return state.range(0) == 0 ? Sync::Full : Sync::Normal; }

// Runs `commit(thread, i)` kEach times on each of `threads` threads at once.
template <typename Commit>
void run_writers(int threads, int each, const Commit& commit) {
  std::vector<std::thread> pool;
  std::atomic<int> failed{0};
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      for (int i = 0; i < each; ++i)
        if (!commit(t, i)) ++failed;
    });
  for (auto& th : pool) th.join();
  if (failed) {
    std::fprintf(stderr, "durability_bench: %d Schreibvorgänge fehlgeschlagen\n", failed.load());
    std::abort();
  }
}

// Finalisations on one number range: totals, readiness, the range row, the chain head
// and the hash, committed; the drafts are made beforehand, outside the measurement.
void BM_Finalize(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(1));
  const int each = 400 / threads;
  Fixture f(sync_of(state));
  SystemClock clock;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::string> ids;
    for (int i = 0; i < threads * each; ++i) ids.push_back(f.draft());
    state.ResumeTiming();
    run_writers(threads, each, [&](int t, int i) {
      return f.database
          ->write([&](db::Session& s) -> Status {
            auto d = documents_api::finalize(s, clock, ids[static_cast<size_t>(t * each + i)]);
            return d ? ok_status() : Status(d.error());
          })
          .ok();
    });
  }
  state.SetItemsProcessed(state.iterations() * threads * each);
  state.SetLabel(state.range(0) == 0 ? "synchronous=FULL" : "synchronous=NORMAL");
}

// One customer row per transaction: the smallest write the interface makes.
void BM_Insert(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(1));
  const int each = 1000 / threads;
  Fixture f(sync_of(state));
  for (auto _ : state) {
    run_writers(threads, each, [&](int, int i) {
      return f.database
          ->write([&](db::Session& s) -> Status {
            auto r = s.query(
                "INSERT INTO companies (id, workspace_id, unternehmen_id, name, address, created_at)"
                " VALUES (?1, ?2, ?3, ?4, '{}', '2026-06-01T00:00:00.000Z')",
                {random_uuid(), std::string(kArea), std::string(kCompany), "Kunde " + std::to_string(i)});
            return r ? ok_status() : Status(r.error());
          })
          .ok();
    });
  }
  state.SetItemsProcessed(state.iterations() * threads * each);
  state.SetLabel(state.range(0) == 0 ? "synchronous=FULL" : "synchronous=NORMAL");
}

// Arguments: sync (0 FULL, 1 NORMAL), writers; FULL and NORMAL side by side.
void configurations(benchmark::internal::Benchmark* b) {
  b->ArgNames({"normal", "writers"});
  for (int writers : {1, 4})
    for (int sync : {0, 1}) b->Args({sync, writers});
  b->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_Finalize)->Apply(configurations);
BENCHMARK(BM_Insert)->Apply(configurations);

}  // namespace

BENCHMARK_MAIN();
