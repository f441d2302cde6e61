/*
 * Decides which directory is the company folder by three markers checked through FolderFs.
 * root_lookup reads the stored root from the settings on every call and checks it again.
 * search_folders walks the search bases and their direct sub-directories. find_root_for cleans
 * pasted text, resolves it and tries the result and its parents.
 */
#include "tam/root.h"

#include <set>

#include "tam/paths.h"
#include "tam/settings.h"

namespace velkor::tam {
namespace {

// The path itself plus 13 parents.
constexpr size_t kPathAndParents = 14;

}  // namespace

bool is_tam_folder(const FolderFs& fs, const std::string& dir) {
  return fs.kind(join_path(dir, "START-HIER.md")) == PathKind::kFile &&
         fs.kind(join_path(dir, "00-ZENTRALE")) == PathKind::kDirectory &&
         fs.kind(join_path(dir, "40-SHOPS")) == PathKind::kDirectory;
}

RootState root_lookup(const World& w) {
  MachineSettings s = read_settings(*w.fs, w.settings_dir());
  if (!s.tam_wurzel) return {RootState::Kind::kNotSetUp, ""};
  auto canonical = w.fs->canonical(*s.tam_wurzel);
  // The stored path does not resolve or lacks the markers; the stored text is returned as it was,
  // not canonical.
  if (!canonical || !is_tam_folder(*w.fs, *canonical)) return {RootState::Kind::kUnreachable, *s.tam_wurzel};
  return {RootState::Kind::kRoot, *canonical};
}

std::vector<FolderCandidate> search_folders(const World& w) {
  std::vector<FolderCandidate> out;
  std::set<std::string> seen;
  // The marker test runs first, so only matches are resolved. Folders reached through different
  // bases or links collapse into one entry on the display form.
  auto consider = [&](const std::string& dir) {
    if (!is_tam_folder(*w.fs, dir)) return;
    auto canonical = w.fs->canonical(dir);
    if (!canonical) return;
    std::string shown = display_form(*canonical);
    if (seen.insert(shown).second) out.push_back({shown});
  };
  for (const auto& base : search_bases(w.profile(), w.drive_roots(), '/')) {
    // Bases that are not directories, including missing ones, are skipped without an error.
    if (w.fs->kind(base.path) != PathKind::kDirectory) continue;
    consider(base.path);
    auto entries = w.fs->list(base.path);
    if (!entries) continue;
    for (const auto& e : *entries) {
      if (e.failed) continue;
      std::string path = join_path(base.path, e.name);
      // A link to a directory counts as one, as the system's own directory test says.
      if (e.kind == EntryKind::kDirectory || (e.link && w.fs->kind(path) == PathKind::kDirectory)) consider(path);
    }
  }
  return out;
}

std::string clean_path_input(std::string_view raw) {
  std::string valid = lossy_utf8(raw);
  // lossy_utf8 runs first because trim_white_space needs valid UTF-8. Trimming comes before the
  // quotes are stripped, so `" /x "` becomes ` /x `.
  std::string_view eingabe = trim_white_space(valid);
  while (eingabe.starts_with('"')) eingabe.remove_prefix(1);
  while (eingabe.ends_with('"')) eingabe.remove_suffix(1);
  return std::string(eingabe);
}

Result<std::string> find_root_for(const World& w, std::string_view eingabe) {
  std::string path = clean_path_input(eingabe);
  if (path.empty()) return make_error("no_path", "Es wurde kein Pfad eingegeben.");
  auto not_found = make_error(
      "no_tam_folder", "Unter diesem Pfad liegt kein TAM-Ordner — START-HIER.md, 00-ZENTRALE oder 40-SHOPS fehlt.");
  auto canonical = w.fs->canonical(path);
  if (!canonical) return not_found;
  // Ancestors come from the resolved path, so a path reached through a link finds the folder's
  // real root.
  for (const auto& candidate : path_and_ancestors(*canonical, kPathAndParents))
    if (is_tam_folder(*w.fs, candidate)) return candidate;
  return not_found;
}

}  // namespace velkor::tam
