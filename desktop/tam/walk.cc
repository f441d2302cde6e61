/*
 * Builds a FolderIndex with an explicit stack, so directories are read depth first and the last
 * subdirectory pushed is read next. Each listed entry passes the filters in turn: a failed entry
 * or an unlistable directory raises uebersprungen, junk names vanish silently, links are only
 * counted, keys refused by the rules raise gesperrt, and skipped directories vanish. Duration,
 * build time and the root's raw entry count are recorded after the loop.
 */
#include "tam/walk.h"

#include <limits>

#include "tam/paths.h"
#include "tam/visibility.h"

namespace velkor::tam {
namespace {

// Counters saturate instead of wrapping.
void add(uint64_t& counter, uint64_t n) {
  // Saturates: with counter at max − 1, adding 5 gives max rather than wrapping to 3.
  counter = counter > std::numeric_limits<uint64_t>::max() - n ? std::numeric_limits<uint64_t>::max() : counter + n;
}

struct Pending {
  std::string path;
  std::string key;  // "" for the root
  uint32_t depth;
};

}  // namespace

// geaendert is null when the listing gave no time, and endung is "" for directories. bereich is
// the first key segment, or the whole name for a top-level entry.
Json to_json(const IndexEntry& e) {
  Json j;
  j["schluessel"] = e.key;
  j["name"] = e.name();
  j["ordner"] = e.directory;
  j["bytes"] = e.bytes;
  j["geaendert"] = e.has_modified ? Json(e.modified) : Json(nullptr);
  j["bereich"] = e.area();
  j["endung"] = e.directory ? std::string() : ending_of(e.name());
  return j;
}

FolderIndex walk(const World& w, const std::string& root, std::atomic<uint64_t>& progress, WalkLimits limits) {
  auto started = w.ticker->now();
  // Resets a progress value left over from an earlier walk; the walk test starts it at 99 to check
  // this.
  progress.store(0, std::memory_order_relaxed);
  FolderIndex index;
  index.root = root;
  index.wurzel = display_form(root);
  WalkCounters& c = index.counters;

  std::vector<Pending> stack;
  stack.push_back({root, "", 0});
  while (!stack.empty()) {
    Pending dir = std::move(stack.back());
    stack.pop_back();
    // The cap is checked only here, before each directory is listed. With max 3 the root (2
    // entries) and one subdirectory (2 more) are read, leaving 4 entries.
    if (index.entries.size() >= limits.max_entries) {
      index.gedeckelt = true;
      break;
    }
    auto listed = w.fs->list(dir.path);
    // A directory that cannot be listed counts once in uebersprungen, and nothing below it appears
    // in the index.
    if (!listed) {
      add(c.uebersprungen, 1);
      continue;
    }
    for (auto& e : *listed) {
      if (e.failed) {
        add(c.uebersprungen, 1);
        continue;
      }
      // The junk test comes before the link test, so a junk-named link is dropped without being
      // counted.
      if (junk_name(e.name)) continue;
      if (e.link) {
        add(c.verknuepfungen, 1);
        continue;
      }
      std::string name = lossy_utf8(e.name);
      std::string key = dir.key.empty() ? name : dir.key + "/" + name;
      // The key keeps its original case; visible() does the lower-casing itself.
      if (!visible(w.rules, key, Mode::kAnzeigen)) {
        add(c.gesperrt, 1);
        continue;
      }
      bool is_dir = e.kind == EntryKind::kDirectory;
      // Skipped directories are tested after visibility, so a refused one still counts as
      // gesperrt.
      if (is_dir && skipped_directory(e.name)) continue;

      IndexEntry entry;
      // For the key "40-SHOPS/laden", name_at is 9, where "laden" starts.
      entry.name_at = static_cast<uint32_t>(key.size() - name.size());
      entry.directory = is_dir;
      entry.has_modified = e.modified.has_value();
      entry.modified = e.modified.value_or(0);
      if (is_dir) {
        add(c.ordner, 1);
        // The path on disk keeps the raw name; the key is its text.
        if (dir.depth + 1 < limits.max_depth) stack.push_back({join_path(dir.path, e.name), key, dir.depth + 1});
      } else {
        entry.bytes = e.bytes;
        add(c.dateien, 1);
        add(c.bytes, e.bytes);
      }
      entry.key = std::move(key);
      index.entries.push_back(std::move(entry));
      progress.store(index.entries.size(), std::memory_order_relaxed);
    }
  }

  index.dauer_ms =
      static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(w.ticker->now() - started).count());
  index.gebaut_am = std::chrono::duration_cast<std::chrono::seconds>(w.clock->now().time_since_epoch()).count();
  // A raw count of the root's entries that ignores every filter; it is 0 when counting fails.
  index.wurzel_eintraege_damals = w.fs->count(root).value_or(0);
  return index;
}

}  // namespace velkor::tam
