// Documents on a real database (SQLite in a temporary directory, as the server runs
// it; PostgreSQL when VELKOR_TEST_POSTGRES names a server, as under tools/pg-cluster
// run): recalculating a 200-line draft, and finalisations per second on one number
// range, one after the other and from four threads at once (each a full transaction:
// totals, readiness, the locked range row and the chain head, the hash).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/crypto.h"
#include "platform/app/instance.h"
#include "platform/db/postgres_database.h"
#include "sales/documents/lifecycle.h"
#include "subsystems.h"

namespace {

using namespace velkor;
namespace documents = velkor::sales::documents;
namespace engine = velkor::sales::documents::engine;

// Each benchmark builds its own Fixture: a started instance with a fresh database in a unique
// temporary directory, holding one company, one workspace and one customer that every draft points
// at. Construction aborts the process on any failure, so a benchmark never runs against a
// half-seeded database.
struct Fixture {
  std::string dir;
  std::unique_ptr<app::Instance> inst;
  std::string area = "b0000000-0000-4000-8000-0000000000b1";

  Fixture() {
    dir = (std::filesystem::temp_directory_path() / ("velkor-docbench-" + random_uuid())).string();
    std::filesystem::create_directories(dir);
    // The lookup passed here returns null for every name, so load_settings gets no values from it
    // and the settings rest on the directory alone.
    auto settings = load_settings(dir, [](const char*) -> const char* { return nullptr; });
    if (!settings) std::abort();
    Settings s = *settings;
    s.port = 0;
    // Only a set, non-empty VELKOR_TEST_POSTGRES switches to PostgreSQL; each fixture then creates
    // its own database with a random eight-character suffix and replaces the database URL with it.
    if (const char* server = std::getenv("VELKOR_TEST_POSTGRES"); server && *server) {
      std::string name = "velkor_bench_" + random_uuid().substr(0, 8);
      auto url = db::create_postgres_database(server, name);
      if (!url) std::abort();
      s.database_url = *url;
    }
    // The log callback drops every message, so instance output does not mix with the benchmark
    // tables.
    auto started = app::start_instance(s, all_subsystems(), [](std::string_view) {});
    if (!started) std::abort();
    inst = std::move(started).value();
    sql("INSERT INTO unternehmen (id, name, legal_form, company, created_at, updated_at) VALUES "
        "('u0000000-0000-4000-8000-0000000000u1', 'Bank GmbH', 'gmbh', '{\"name\":\"Bank GmbH\",\"street\":\"Kai 1\","
        "\"zip\":\"20457\",\"city\":\"Hamburg\",\"country\":\"DE\",\"vat_id\":\"DE123456789\",\"register_number\":"
        "\"HRB 1\","
        "\"representatives\":\"A\"}', 'x', 'x')");
    // The workspace id is `area`, the value every draft later stores as its workspace_id.
    sql("INSERT INTO workspaces (id, name, unternehmen_id, created_at, updated_at) VALUES ('" + area +
        "', 'Bereich', 'u0000000-0000-4000-8000-0000000000u1', 'x', 'x')");
    // The customer id here is the company_id that draft() writes into each document.
    sql("INSERT INTO companies (id, workspace_id, unternehmen_id, name, address, created_at) VALUES "
        "('f0000000-0000-4000-8000-0000000000f1', '" +
        area +
        "', 'u0000000-0000-4000-8000-0000000000u1', 'Kunde AG', '{\"street\":\"Weg "
        "1\",\"zip\":\"28195\",\"city\":\"Bremen\"}', 'x')");
  }
  // The instance is released first so its database is closed before the directory holding it is
  // removed.
  ~Fixture() {
    inst.reset();
    std::filesystem::remove_all(dir);
  }
  // Runs one statement inside its own write and aborts on any error, which suits seeding only.
  void sql(const std::string& text) {
    auto st = inst->database->write([&](db::Session& s) -> Status {
      auto r = s.query(text);
      if (!r) return r.error();
      return ok_status();
    });
    if (!st) std::abort();
  }
  std::string draft(int lines) {
    std::string id = random_uuid();
    auto st = inst->database->write([&](db::Session& s) -> Status {
      engine::DocumentRow d;
      d.id = id;
      d.workspace_id = area;
      d.doc_type = "invoice";
      d.company_id = "f0000000-0000-4000-8000-0000000000f1";
      d.issue_date = CivilDate(2026, 6, 1);
      if (auto r = documents::insert_document(s, d, "2026-06-01T00:00:00.000Z"); !r) return r;
      std::vector<engine::ItemRow> items;
      for (int i = 0; i < lines; ++i) {
        engine::ItemRow item;
        item.id = random_uuid();
        item.position = i;
        item.description = "Position " + std::to_string(i);
        item.quantity = i % 3 == 0 ? "1.5" : "2";
        item.unit_price_net_cents = Cents(1999 + i);
        item.discount_percent = i % 5 == 0 ? "10" : "0";
        item.tax_category = i % 4 == 0 ? "reduced" : "standard";
        items.push_back(std::move(item));
      }
      return documents::insert_items(s, area, id, items, "2026-06-01T00:00:00.000Z");
    });
    if (!st) std::abort();
    return id;
  }
};

// The draft is never changed between iterations, so each iteration reloads and recalculates the
// same 200 lines inside a full write.
void BM_RecalcDocument200Lines(benchmark::State& state) {
  Fixture f;
  const std::string id = f.draft(200);
  for (auto _ : state) {
    auto st = f.inst->database->write([&](db::Session& s) -> Status {
      auto d = documents::load_document(s, id);
      if (!d) return d.error();
      auto area = documents::load_area(s, d->workspace_id);
      if (!area) return area.error();
      auto t = documents::recalculate(s, f.inst->clock(), *d, *area);
      if (!t) return t.error();
      benchmark::DoNotOptimize(t->total_gross_cents);
      return ok_status();
    });
    // A failed write is reported with the benchmark's results instead of aborting the process.
    if (!st) state.SkipWithError(st.error().message.c_str());
  }
}
BENCHMARK(BM_RecalcDocument200Lines)->Unit(benchmark::kMillisecond);

// Finalisations on one range, one after the other (the server's writes are serial on
// SQLite); the drafts are made beforehand, outside the measurement.
void BM_FinalizeOneRange(benchmark::State& state) {
  Fixture f;
  std::vector<std::string> ids;
  // One draft per planned iteration, because each iteration finalises a different document through
  // `next`.
  for (int64_t i = 0; i < state.max_iterations; ++i) ids.push_back(f.draft(3));
  SystemClock clock;
  size_t next = 0;
  for (auto _ : state) {
    auto st = f.inst->database->write([&](db::Session& s) -> Status {
      auto d = documents::finalize(s, clock, ids[next++]);
      if (!d) return d.error();
      return ok_status();
    });
    if (!st) state.SkipWithError(st.error().message.c_str());
  }
  state.SetItemsProcessed(state.iterations());
}
// The fixed 1000 iterations match max_iterations above, which sets how many drafts are prepared.
BENCHMARK(BM_FinalizeOneRange)->Iterations(1000)->Unit(benchmark::kMillisecond);

// Four writers finalising on the same range at once: they queue on the range row, so
// this shows what the lock costs (on SQLite the writes queue anyway).
void BM_FinalizeOneRangeFourThreads(benchmark::State& state) {
  // 4 threads × 100 each gives 400 finalisations per iteration.
  constexpr int kThreads = 4, kEach = 100;
  Fixture f;
  SystemClock clock;
  for (auto _ : state) {
    // Draft creation is excluded from the timing; only the concurrent finalisations are measured.
    state.PauseTiming();
    std::vector<std::string> ids;
    for (int i = 0; i < kThreads * kEach; ++i) ids.push_back(f.draft(3));
    state.ResumeTiming();
    std::vector<std::thread> threads;
    std::atomic<int> failed{0};
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        for (int i = 0; i < kEach; ++i) {
          auto st = f.inst->database->write([&](db::Session& s) -> Status {
            auto d = documents::finalize(s, clock, ids[static_cast<size_t>(t * kEach + i)]);
            if (!d) return d.error();
            return ok_status();
          });
          // An atomic counter, because every thread may increment it.
          if (!st) ++failed;
        }
      });
    for (auto& th : threads) th.join();
    if (failed) state.SkipWithError("Finalisierung fehlgeschlagen");
  }
  // With 3 iterations this reports 3 × 400 = 1200 finalisations.
  state.SetItemsProcessed(state.iterations() * kThreads * kEach);
}
// Real time is used because the work runs on the spawned threads, which the main thread's CPU time
// would not count.
BENCHMARK(BM_FinalizeOneRangeFourThreads)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
