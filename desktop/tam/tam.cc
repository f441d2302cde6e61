/*
 * Implements the Tam commands, each answering Json or an error. Every access to folder content
 * first calls guard, which asks the gate for the root and drops the index when the gate is closed.
 * index_bauen runs one walk at a time under building_ and records the generation before walking.
 * It publishes the result only if no drop happened meanwhile and the root is unchanged. mu_
 * protects index_ and generation_; readers take a shared pointer copy under the lock and work
 * without it.
 */
#include "tam/tam.h"

#include <algorithm>

#include "tam/paths.h"
#include "tam/root.h"
#include "tam/settings.h"

namespace velkor::tam {
namespace {

// Upper limit for zuletzt_geaendert regardless of the requested count.
constexpr int64_t kMaxRecent = 500;

// The same four fields as rechner.json, with absent values written as null.
Json settings_json(const MachineSettings& s) {
  Json j;
  j["tam_wurzel"] = s.tam_wurzel ? Json(*s.tam_wurzel) : Json(nullptr);
  j["gesetzt_am"] = s.gesetzt_am ? Json(*s.gesetzt_am) : Json(nullptr);
  j["rechner"] = s.rechner ? Json(*s.rechner) : Json(nullptr);
  j["fassung"] = s.fassung;
  return j;
}

Json laeuft(uint64_t bisher) { return Json{{"zustand", "Laeuft"}, {"bisher", bisher}}; }

// Clears the building flag on every return path of index_bauen, including a failed walk, so a
// later build is not refused forever.
class BuildFlag {
 public:
  explicit BuildFlag(std::atomic<bool>& flag) : flag_(flag) {}
  ~BuildFlag() { flag_.store(false); }
  BuildFlag(const BuildFlag&) = delete;
  BuildFlag& operator=(const BuildFlag&) = delete;

 private:
  std::atomic<bool>& flag_;
};

}  // namespace

Json Tam::rechner_lesen() const { return settings_json(read_settings(*w_.fs, w_.settings_dir())); }

Result<Json> Tam::ordner_suchen() const {
  try {
    Json out = Json::array();
    for (const auto& c : search_folders(w_)) out.push_back(Json{{"pfad", c.pfad}, {"erkannt_ueber", c.erkannt_ueber}});
    return out;
  } catch (const std::exception& e) {
    return make_error("search_failed", "Die Suche nach dem Ordner wurde abgebrochen.", e.what());
  }
}

Result<Json> Tam::ordner_setzen(std::string_view eingabe) {
  // An input that is empty after cleaning is refused before any file system check or write.
  if (clean_path_input(eingabe).empty()) return make_error("no_path", "Es wurde kein Pfad eingegeben.");
  // Turns exceptions from the root check into the "check_failed" error, so the command answers
  // instead of throwing.
  auto checked = [&]() -> Result<std::string> {
    try {
      return find_root_for(w_, eingabe);
    } catch (const std::exception& e) {
      return make_error("check_failed", "Die Prüfung des Pfades wurde abgebrochen.", e.what());
    }
  };
  auto root = checked();
  if (!root) return root.error();
  MachineSettings s;
  s.tam_wurzel = display_form(*root);
  // Seconds since the epoch, taken from the World's clock.
  s.gesetzt_am = std::chrono::duration_cast<std::chrono::seconds>(w_.clock->now().time_since_epoch()).count();
  std::string host = w_.identity().host;
  // An empty host name leaves rechner null rather than writing an empty string.
  if (!host.empty()) s.rechner = host;
  s.fassung = 1;
  if (auto written = write_settings(*w_.fs, w_.settings_dir(), s); !written) return written.error();
  // Dropping after the write also bumps the generation, so a walk still running over the old root
  // is discarded.
  drop_index();
  return Json(*s.tam_wurzel);
}

Json Tam::schleuse() { return to_json(gate_state(w_, gate_)); }

Json Tam::stand() {
  // The running walk's count is folder content too: shown only through an open gate.
  if (building_.load()) return laeuft(guard() ? progress_.load(std::memory_order_relaxed) : 0);
  RootState root = root_lookup(w_);
  if (root.kind == RootState::Kind::kNotSetUp) return Json{{"zustand", "NichtEingerichtet"}};
  if (root.kind == RootState::Kind::kUnreachable)
    return Json{{"zustand", "WurzelUnerreichbar"}, {"zuletzt_hier", root.path}};
  auto index = guarded_index();
  // Gate open and root reachable, but no index for this root yet: shown as running with 0 so far.
  if (!index) return laeuft(0);
  const WalkCounters& c = index->counters;
  std::string rechner = read_settings(*w_.fs, w_.settings_dir()).rechner.value_or("");
  // Counting the root's entries now lets the caller compare with the count at build time; a failed
  // count is shown as null.
  auto jetzt = w_.fs->count(index->root);
  Json j;
  j["zustand"] = "Bereit";
  j["wurzel"] = index->wurzel;
  j["rechner"] = rechner;
  j["gebaut_am"] = index->gebaut_am;
  j["dauer_ms"] = index->dauer_ms;
  j["dateien"] = c.dateien;
  j["ordner"] = c.ordner;
  j["bytes"] = c.bytes;
  j["gesperrt"] = c.gesperrt;
  j["uebersprungen"] = c.uebersprungen;
  j["verknuepfungen"] = c.verknuepfungen;
  j["gedeckelt"] = index->gedeckelt;
  j["wurzel_eintraege_damals"] = index->wurzel_eintraege_damals;
  j["wurzel_eintraege_jetzt"] = jetzt ? Json(*jetzt) : Json(nullptr);
  return j;
}

Result<Json> Tam::index_bauen() {
  auto root = guard();
  if (!root) return root.error();
  bool expected = false;
  // Only the caller that flips the flag from false to true walks; a concurrent caller gets null at
  // once.
  if (!building_.compare_exchange_strong(expected, true)) return Json(nullptr);
  BuildFlag clear_when_done(building_);
  uint64_t generation;
  {
    std::lock_guard lock(mu_);
    generation = generation_;
  }
  auto built = std::make_shared<FolderIndex>();
  try {
    *built = walk(w_, *root, progress_, limits_);
  } catch (const std::exception& e) {
    return make_error("walk_failed", "Das Einlesen wurde abgebrochen.", e.what());
  }
  // What was read while the gate closed or the root moved must not become visible.
  auto still = guard();
  if (!still) return still.error();
  std::lock_guard lock(mu_);
  // The result is stored only if no drop bumped the generation and the gate still reports the root
  // that was walked; otherwise it is silently discarded.
  if (generation_ == generation && *still == built->root) index_ = std::move(built);
  return Json(nullptr);
}

Json Tam::baum(const std::optional<std::string>& unter) {
  Json out = Json::array();
  auto index = guarded_index();
  if (!index) return out;
  // For "40-SHOPS" the prefix is "40-SHOPS/": "40-SHOPS/a.md" is listed, "40-SHOPS/x/b.md" is not.
  // With no prefix, only keys without '/' are listed.
  std::string prefix = unter && !unter->empty() ? *unter + "/" : "";
  for (const auto& e : index->entries) {
    std::string_view key = e.key;
    if (!key.starts_with(prefix)) continue;
    if (key.substr(prefix.size()).find('/') != std::string_view::npos) continue;
    out.push_back(to_json(e));
  }
  return out;
}

Json Tam::zuletzt_geaendert(int64_t anzahl) {
  Json out = Json::array();
  auto index = guarded_index();
  if (!index || anzahl <= 0) return out;
  std::vector<const IndexEntry*> files;
  for (const auto& e : index->entries)
    if (!e.directory) files.push_back(&e);
  // A file without a change time sorts as time 0, after all dated files. The stable sort keeps
  // index order among equal times.
  auto time_of = [](const IndexEntry* e) { return e->has_modified ? e->modified : 0; };
  std::stable_sort(files.begin(), files.end(),
                   [&](const IndexEntry* a, const IndexEntry* b) { return time_of(a) > time_of(b); });
  // A request for 1000 yields at most 500, and fewer if the index has fewer files.
  size_t n = static_cast<size_t>(std::min(anzahl, kMaxRecent));
  for (size_t i = 0; i < files.size() && i < n; ++i) out.push_back(to_json(*files[i]));
  return out;
}

Result<Json> Tam::suchen(std::string_view text, bool volltext) {
  auto root = guard();
  if (!root) return root.error();
  Json out = Json::array();
  auto needle = needle_of(text);
  // A needle that is too short gives an empty list, not an error.
  if (!needle) return out;
  auto index = index_of(*root);
  // An index built for a different root is not searched; the answer is empty.
  if (!index) return out;
  std::vector<SearchHit> hits;
  if (!volltext) {
    hits = name_search(index->entries, *needle);
  } else {
    try {
      hits = full_text_search(w_, *root, index->entries, *needle);
    } catch (const std::exception& e) {
      return make_error("search_failed", "Die Suche wurde abgebrochen.", e.what());
    }
  }
  for (const auto& h : hits) out.push_back(to_json(h));
  return out;
}

Result<std::string> Tam::guard() {
  auto root = gate_guard(w_, gate_);
  // A closed gate drops the index and bumps the generation, so nothing built earlier is served
  // later.
  if (!root) drop_index();
  return root;
}

std::shared_ptr<const FolderIndex> Tam::index_of(const std::string& root) const {
  std::lock_guard lock(mu_);
  // An index belonging to another root counts as none.
  if (!index_ || index_->root != root) return nullptr;
  return index_;
}

void Tam::drop_index() {
  std::lock_guard lock(mu_);
  index_.reset();
  ++generation_;
}

std::shared_ptr<const FolderIndex> Tam::guarded_index() {
  auto root = guard();
  if (!root) return nullptr;
  return index_of(*root);
}

}  // namespace velkor::tam
