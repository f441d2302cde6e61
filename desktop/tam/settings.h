// The machine settings: which directory is the company folder on this computer, kept
// in rechner.json in the program's per-user data folder and never in the shared
// database. Reading never fails; writing replaces the file in one step (.neu, then
// rename), so concurrent writers each leave a whole file. Thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/result.h"
#include "tam/folder_fs.h"

namespace velkor::tam {

struct MachineSettings {
  std::optional<std::string> tam_wurzel;  // the root in display form
  std::optional<int64_t> gesetzt_am;      // seconds since 1970
  std::optional<std::string> rechner;     // host name of the writer
  uint32_t fassung = 0;                   // format version; written as 1

  bool operator==(const MachineSettings&) const = default;
};

// The file's text: two-space indentation, fields in the order above. Throws
// nlohmann::json::exception for text that is not UTF-8.
std::string settings_text(const MachineSettings& s);

// A missing settings folder, a missing, unreadable or unparsable file, or fields of the
// wrong type read as the empty record (fassung 0, all else null).
MachineSettings read_settings(const FolderFs& fs, const std::optional<std::string>& settings_dir);

// Writes rechner.json.neu and renames it over rechner.json. Errors, in the order they
// can happen: "Kein Ort für die Einstellungen dieses Rechners gefunden." (no folder),
// "Die Einstellungen dieses Rechners liessen sich nicht anlegen.", "Die Einstellungen
// liessen sich nicht aufschreiben.", "Die Einstellungen liessen sich nicht speichern.", "Die Einstellungen liessen sich
// nicht übernehmen.".
Status write_settings(FolderFs& fs, const std::optional<std::string>& settings_dir, const MachineSettings& s);

}  // namespace velkor::tam
