// The company folder's index and full-text search against the usual tools, on trees
// generated in a temporary directory ($TMPDIR, else /tmp; the first argument overrides):
//   1. walk of 100 000 files in 1 100 directories beside `find ROOT -printf '%s %T@ %p\n'`
//      (median of five runs each, warm cache), and the index's heap per entry;
//   2. full-text search over 20 000 markdown files beside `rg -i -F` (median of five).
// `make bench` runs it. Not a test: it prints, it asserts nothing.
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "tam/search.h"
#include "tam/walk.h"

namespace {

using namespace velkor::tam;
using Clock = std::chrono::steady_clock;

double median_ms(int runs, const std::function<void()>& f) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    f();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

void shell(const std::string& command) {
  if (std::system(command.c_str()) != 0) std::cerr << "fehlgeschlagen: " << command << "\n";
}

// 100 areas × 10 folders × 100 files; short German-looking names of 12 to 30 bytes.
void make_tree(const std::string& root) {
  for (int a = 0; a < 100; ++a) {
    for (int d = 0; d < 10; ++d) {
      std::string dir = root + "/bereich-" + std::to_string(a) + "/ordner-" + std::to_string(d);
      std::filesystem::create_directories(dir);
      for (int f = 0; f < 100; ++f) std::ofstream(dir + "/rechnung-" + std::to_string(f) + ".pdf") << "x";
    }
  }
}

// 20 000 markdown files of about 2 KB; "Sonderposten" stands in every 200th file.
void make_texts(const std::string& root) {
  std::string filler;
  for (int i = 0; i < 25; ++i) filler += "Lieferung an Müller & Söhne, Artikel " + std::to_string(i) + " — Größe M\n";
  for (int d = 0; d < 100; ++d) {
    std::string dir = root + "/notizen-" + std::to_string(d);
    std::filesystem::create_directories(dir);
    for (int f = 0; f < 200; ++f) {
      std::ofstream out(dir + "/notiz-" + std::to_string(f) + ".md");
      out << "# Notiz " << f << "\n" << filler;
      if (f == 199) out << "Hier steht ein SONDERPOSTEN für den Laden\n";
    }
  }
}

World bench_world() {
  static PosixFolderFs fs;
  static velkor::SystemClock clock;
  static SteadyClock ticker;
  World w;
  w.fs = &fs;
  w.clock = &clock;
  w.ticker = &ticker;
  return w;
}

}  // namespace

int main(int argc, char** argv) {
  std::string base = argc > 1 ? argv[1] : (std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp");
  std::string top = base + "/tam-bench-" + std::to_string(::getpid());
  std::string tree = top + "/baum", texts = top + "/texte";
  World w = bench_world();
  std::atomic<uint64_t> progress;

  make_tree(tree);
  shell("find '" + tree + "' -printf '%s %T@ %p\\n' > /dev/null");  // warm the cache
  double find_ms = median_ms(5, [&] { shell("find '" + tree + "' -printf '%s %T@ %p\\n' > /dev/null"); });
  // The command stops at 80 000 entries; beside find the walk reads the whole tree.
  const WalkLimits whole{SIZE_MAX, 14};
  size_t entries = 0, capped_entries = 0;
  double walk_ms = median_ms(5, [&] { entries = walk(w, tree, progress, whole).entries.size(); });
  double capped_ms = median_ms(5, [&] { capped_entries = walk(w, tree, progress).entries.size(); });

  size_t before = mallinfo2().uordblks;
  auto* kept = new FolderIndex(walk(w, tree, progress, whole));
  kept->entries.shrink_to_fit();
  size_t after = mallinfo2().uordblks;
  double per_entry = static_cast<double>(after - before) / static_cast<double>(kept->entries.size());
  delete kept;

  std::printf("Index: %zu Einträge, walk %.1f ms, find %.1f ms, Verhältnis %.2f\n", entries, walk_ms, find_ms,
              walk_ms / find_ms);
  std::printf("Index mit Deckel: %zu Einträge, %.1f ms\n", capped_entries, capped_ms);
  std::printf("Speicher: %.0f Bytes je Eintrag (sizeof %zu + Schlüssel)\n", per_entry, sizeof(IndexEntry));

  make_texts(texts);
  FolderIndex text_index = walk(w, texts, progress);
  auto needle = needle_of("sonderposten");
  std::vector<SearchHit> hits;
  shell("rg -i -F -c sonderposten '" + texts + "' > /dev/null");
  double rg_ms = median_ms(5, [&] { shell("rg -i -F sonderposten '" + texts + "' > /dev/null"); });
  double search_ms = median_ms(5, [&] { hits = full_text_search(w, texts, text_index.entries, *needle); });
  std::printf("Volltext: %zu Dateien, %zu Treffer, Suche %.1f ms, rg -i %.1f ms, Verhältnis %.2f\n",
              text_index.entries.size() - 100, hits.size(), search_ms, rg_ms, search_ms / rg_ms);

  std::filesystem::remove_all(top);
  return 0;
}
