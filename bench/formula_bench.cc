// A calculation sheet of 500 named rows, each a formula over earlier rows and the
// caller's values, computed completely (every row, as the sheet view does).
// Shows evaluations per second and how much of the time parsing takes when a
// sheet is parsed once and evaluated many times.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "commerce/formula/named_rows.h"

namespace {

using namespace velkor::commerce;
using namespace velkor::decimal;

constexpr int kRows = 500;
constexpr int kEvaluationsPerSheet = 1000;

// Row i refers only to rows with a lower index: i-1, i-2, i-3, i-4, i/2 and i/3 all lie below i
// once i is at least 5. The first five rows use only the caller's values.
std::vector<std::pair<std::string, std::string>> sheet_rows() {
  std::vector<std::pair<std::string, std::string>> rows;
  auto name = [](int i) { return "[Zeile " + std::to_string(i) + "]"; };
  for (int i = 0; i < kRows; ++i) {
    std::string formula;
    // Example: row 6 gives 6 % 4 = 2 and so "summe([Zeile 5]; [Zeile 4]; -[Zeile 2]) / menge"; row
    // 3 falls to the default, "umsatz * 0,04 + menge".
    switch (i < 5 ? 5 : i % 4) {
      case 0:
        formula = "runde(" + name(i - 1) + " * 1,02 + " + name(i / 2) + " / 3; 2)";
        break;
      case 1:
        formula =
            "wenn(" + name(i - 3) + " > 1.000,5; " + name(i - 1) + " - 5,25; " + name(i - 2) + " + umsatz * 0,19)";
        break;
      case 2:
        formula = "summe(" + name(i - 1) + "; " + name(i - 2) + "; -" + name(i - 4) + ") / menge";
        break;
      case 3:
        formula = "max(min(" + name(i - 1) + "; umsatz); abs(" + name(i - 2) + " - " + name(i / 3) + "))";
        break;
      default:
        formula = "umsatz * 0,0" + std::to_string(i + 1) + " + menge";
    }
    // The row is stored under its bare name, while the formulas refer to it in the bracketed form.
    rows.emplace_back("Zeile " + std::to_string(i), formula);
  }
  return rows;
}

RowSheet parse_sheet(const std::vector<std::pair<std::string, std::string>>& rows) {
  RowSheet sheet;
  for (const auto& [name, formula] : rows) sheet.add_formula(name, formula);
  return sheet;
}

// Built once on first use and shared by every evaluation.
const NamedValues& caller_values() {
  static const NamedValues values = {{"umsatz", Decimal::from_integer(125000)}, {"menge", Decimal::from_integer(3)}};
  return values;
}

// A new RowEvaluation per pass, so no result carries over from an earlier pass.
void evaluate_all(const RowSheet& sheet) {
  RowEvaluation evaluation(sheet, caller_values());
  for (size_t i = 0; i < sheet.size(); ++i) {
    auto value = evaluation.row_value(i);
    benchmark::DoNotOptimize(value);
  }
}

void BM_ParseSheet(benchmark::State& state) {
  const auto rows = sheet_rows();
  for (auto _ : state) {
    RowSheet sheet = parse_sheet(rows);
    benchmark::DoNotOptimize(sheet);
  }
  state.SetItemsProcessed(state.iterations() * kRows);  // rows parsed
}
BENCHMARK(BM_ParseSheet)->Unit(benchmark::kMicrosecond);

void BM_EvaluateSheet(benchmark::State& state) {
  const RowSheet sheet = parse_sheet(sheet_rows());
  // A full untimed pass first: if any row fails, the benchmark is skipped rather than timing an
  // evaluation that errors out.
  RowEvaluation check(sheet, caller_values());
  for (size_t i = 0; i < sheet.size(); ++i) {
    auto value = check.row_value(i);
    if (!value) {
      state.SkipWithError(("row " + std::to_string(i) + ": " + value.error().message).c_str());
      return;
    }
  }
  for (auto _ : state) evaluate_all(sheet);
  state.SetItemsProcessed(state.iterations());  // whole-sheet evaluations
}
BENCHMARK(BM_EvaluateSheet)->Unit(benchmark::kMicrosecond);

// Parse once, evaluate 1 000 times: the way a sheet is used while someone edits
// its quantities.
void BM_ParseOnceEvaluate1000(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const auto rows = sheet_rows();
  double parse_seconds = 0, evaluate_seconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const RowSheet sheet = parse_sheet(rows);
    const auto parsed = Clock::now();
    for (int k = 0; k < kEvaluationsPerSheet; ++k) evaluate_all(sheet);
    const auto done = Clock::now();
    // Parse time and evaluation time are summed separately over all iterations.
    parse_seconds += std::chrono::duration<double>(parsed - start).count();
    evaluate_seconds += std::chrono::duration<double>(done - parsed).count();
  }
  const double evaluations = static_cast<double>(state.iterations()) * kEvaluationsPerSheet;
  state.counters["evaluations_per_s"] = evaluations / evaluate_seconds;
  // For example, 0.002 s of parsing against 2 s of evaluating gives about 0.1 %.
  state.counters["parse_share_pct"] = 100 * parse_seconds / (parse_seconds + evaluate_seconds);
}
BENCHMARK(BM_ParseOnceEvaluate1000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
