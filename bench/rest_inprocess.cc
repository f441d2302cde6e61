// The in-process half of bench/rest_bench.sh: the same REST read the load test sends
// over HTTP, answered by ServerApp::handle in a loop without sockets, so the cost of
// the transport shows as the difference between the two. Also seeds the bench data.
//   rest_inprocess seed DIR ROWS                        one person, one company, ROWS roles;
//                                                       prints the person's token
//   rest_inprocess loop DIR TOKEN TARGET SECONDS THREADS
//                                                       prints "rps=… p50_us=… p99_us=… bytes=…"
// Not a Google Benchmark binary: `make bench` does not run it without its data.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "common/crypto.h"
#include "core/core_tables.h"
#include "platform/app/instance.h"
#include "platform/auth/jwt.h"
#include "subsystems.h"

namespace {

using namespace velkor;
using Clock = std::chrono::steady_clock;

std::unique_ptr<app::Instance> open_instance(const std::string& dir) {
  auto settings = load_settings(dir, [](const char*) -> const char* { return nullptr; });
  if (!settings) {
    std::fprintf(stderr, "rest_inprocess: %s\n", settings.error().message.c_str());
    std::exit(1);
  }
  Settings quiet = *settings;
  quiet.port = 0;  // the transport starts but stays idle; requests go to handle()
  quiet.unternehmen_anlegen = "alle";
  auto inst = app::start_instance(quiet, all_subsystems(), [](std::string_view) {});
  if (!inst) {
    std::fprintf(stderr, "rest_inprocess: %s (%s)\n", inst.error().message.c_str(), inst.error().detail.c_str());
    std::exit(1);
  }
  return std::move(inst).value();
}

http::HttpRequest request(const app::Instance& inst, const std::string& method, const std::string& target,
                          const std::string& token, std::string body = "") {
  http::HttpRequest r;
  r.method = method;
  (void)http::set_target(r, target);
  r.headers = {{"apikey", inst.keys.anon_key}, {"Authorization", "Bearer " + token}};
  if (!body.empty()) r.headers.emplace_back("Content-Type", "application/json");
  r.body = std::move(body);
  r.remote_address = "127.0.0.1";
  return r;
}

http::HttpResponse must(const app::Instance& inst, const http::HttpRequest& r) {
  http::HttpResponse answer = inst.app->handle(r);
  if (answer.status >= 300) {
    std::fprintf(stderr, "rest_inprocess: %s %s → %d %s\n", r.method.c_str(), r.target.c_str(), answer.status,
                 answer.body.c_str());
    std::exit(1);
  }
  return answer;
}

int seed(const std::string& dir, long rows) {
  auto inst = open_instance(dir);
  std::string user = random_uuid();
  std::string token = auth::sign_hs256(
      Json{{"sub", user}, {"role", "authenticated"}, {"aal", "aal1"}, {"exp", std::time(nullptr) + 7 * 24 * 3600}},
      inst->keys.jwt_secret);
  must(*inst, request(*inst, "POST", "/rest/v1/rpc/create_unternehmen", token, R"({"p_name":"Bench GmbH"})"));
  Json areas = Json::parse(must(*inst, request(*inst, "GET", "/rest/v1/workspaces?select=id", token)).body);
  std::string area = areas.at(0).at("id").get<std::string>();
  // One statement for all rows; ids are valid UUID texts, keys and names vary.
  Status st = inst->database->write([&](db::Session& s) -> Status {
    auto r = s.query(
        "INSERT INTO roles (id, key, name, permissions, workspace_id, is_system, created_at)"
        " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1)"
        " SELECT printf('%08x-%04x-4%03x-8000-%012x', abs(random()) % 4294967296, i % 65536, i % 4096, i),"
        " 'rolle_' || i, 'Rolle Nr. ' || i || ' – Außendienst', "
        "'{\"crm\":[\"view\",\"edit\"],\"invoices\":[\"view\"]}',"
        " ?2, 0, strftime('%Y-%m-%dT%H:%M:%fZ', 'now', '-' || i || ' seconds') FROM n",
        {int64_t{rows}, area});
    return r ? ok_status() : Status(r.error());
  });
  if (!st) {
    std::fprintf(stderr, "rest_inprocess: %s (%s)\n", st.error().message.c_str(), st.error().detail.c_str());
    return 1;
  }
  inst->http->stop();
  std::printf("%s\n", token.c_str());
  return 0;
}

int loop(const std::string& dir, const std::string& token, const std::string& target, double seconds, int threads) {
  auto inst = open_instance(dir);
  const http::HttpRequest req = request(*inst, "GET", target, token);
  size_t bytes = must(*inst, req).body.size();
  for (int i = 0; i < 50; ++i) must(*inst, req);  // warm the page cache and allocator

  std::atomic<bool> stop{false};
  std::vector<std::vector<double>> latencies(static_cast<size_t>(threads));
  std::vector<std::thread> pool;
  auto start = Clock::now();
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      auto& mine = latencies[static_cast<size_t>(t)];
      while (!stop.load(std::memory_order_relaxed)) {
        auto a = Clock::now();
        http::HttpResponse r = inst->app->handle(req);
        auto b = Clock::now();
        if (r.status != 200) std::abort();
        mine.push_back(std::chrono::duration<double, std::micro>(b - a).count());
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop = true;
  for (auto& th : pool) th.join();
  double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  std::vector<double> all;
  for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  auto pct = [&](double p) {
    return all.empty() ? 0.0 : all[static_cast<size_t>(p * static_cast<double>(all.size() - 1))];
  };
  std::printf("rps=%.0f p50_us=%.0f p99_us=%.0f bytes=%zu\n", static_cast<double>(all.size()) / elapsed, pct(0.50),
              pct(0.99), bytes);
  inst->http->stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> a(argv + 1, argv + argc);
  if (a.size() == 3 && a[0] == "seed") return seed(a[1], std::atol(a[2].c_str()));
  if (a.size() == 6 && a[0] == "loop") return loop(a[1], a[2], a[3], std::atof(a[4].c_str()), std::atoi(a[5].c_str()));
  std::fprintf(stderr, "Aufruf: rest_inprocess seed DIR ROWS | loop DIR TOKEN TARGET SECONDS THREADS\n");
  return 2;
}
