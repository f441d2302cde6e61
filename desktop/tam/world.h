// Everything the company folder takes from outside: the disk, wall and monotonic time,
// the program's per-user folders, the search places and the identity of this computer
// and user. The desktop program binds it to the system (posix_world); tests bind it to
// temporary folders and fake clocks. The functions must be thread-safe.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/clock.h"
#include "tam/folder_fs.h"
#include "tam/visibility.h"

namespace velkor::tam {

// Time that only moves forward: gate memory and walk durations.
class MonotonicClock {
 public:
  virtual ~MonotonicClock() = default;
  virtual std::chrono::steady_clock::time_point now() const = 0;
};

class SteadyClock final : public MonotonicClock {
 public:
  std::chrono::steady_clock::time_point now() const override { return std::chrono::steady_clock::now(); }
};

// Who is asking, as the operating system knows it (never from the environment, which
// the person can set to anything).
struct Identity {
  std::string host;
  std::string user;
};

using PathSource = std::function<std::optional<std::string>()>;

struct World {
  FolderFs* fs = nullptr;
  const Clock* clock = nullptr;                           // wall time: gesetzt_am, gebaut_am, rest_minuten
  const MonotonicClock* ticker = nullptr;                 // gate memory, dauer_ms
  PathSource settings_dir;                                // holds rechner.json
  PathSource key_dir;                                     // holds the gate tool's local key files
  PathSource profile;                                     // the person's home folder
  std::function<std::vector<std::string>()> drive_roots;  // further search places
  std::function<Identity()> identity;
  VisibilityRules rules;
};

// This computer: PosixFolderFs, the system clocks, $XDG_DATA_HOME (else
// ~/.local/share) joined with `app_id` for the settings and with "TAM-Schleuse" for
// the keys, $HOME as profile, the mount points as drive roots, and the user of the
// user database and the host name as identity. `env` returns unset for empty values.
World posix_world(const std::string& app_id, std::function<std::optional<std::string>(const std::string&)> env);

}  // namespace velkor::tam
