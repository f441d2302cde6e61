// Which directory is the company folder: the markers, the root lookup from the machine
// settings (run on every use, nothing cached), the search of the usual cloud-drive
// places and the check of a pasted path. Thread-safe as far as the World is.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "tam/world.h"

namespace velkor::tam {

inline constexpr const char* kMarkerText = "START-HIER.md, 00-ZENTRALE, 40-SHOPS";

// A regular file START-HIER.md and the directories 00-ZENTRALE and 40-SHOPS (links followed).
bool is_tam_folder(const FolderFs& fs, const std::string& dir);

struct RootState {
  enum class Kind { kNotSetUp, kUnreachable, kRoot };
  Kind kind = Kind::kNotSetUp;
  std::string path;  // kRoot: the canonical root; kUnreachable: the stored text
};

RootState root_lookup(const World& w);

struct FolderCandidate {
  std::string pfad;  // display form
  std::string erkannt_ueber = kMarkerText;
  bool operator==(const FolderCandidate&) const = default;
};

// Each search base that is a directory, then its direct sub-directories; every TAM
// folder once (by canonical path), in order of discovery. Never fails: unreadable
// places are passed over.
std::vector<FolderCandidate> search_folders(const World& w);

// The input with white space and surrounding double quotes taken off.
std::string clean_path_input(std::string_view eingabe);

// The canonical root of the TAM folder that holds the path: the path itself or one of
// its 13 nearest parents. Errors: "Es wurde kein Pfad eingegeben.", "Unter diesem Pfad
// liegt kein TAM-Ordner — START-HIER.md, 00-ZENTRALE oder 40-SHOPS fehlt.".
Result<std::string> find_root_for(const World& w, std::string_view eingabe);

}  // namespace velkor::tam
