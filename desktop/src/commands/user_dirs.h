// Where the user's folders are on Linux, after the XDG base and user directory rules:
// the download folder (XDG_DOWNLOAD_DIR in user-dirs.dirs, else ~/Downloads), the
// configuration folder (autostart entries) and the per-user data folder of the program.
// Environment variables come through EnvLookup so tests pass their own; thread-safe.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "commands/file_system.h"
#include "common/result.h"

namespace velkor::desktop {

using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;

// The process environment; empty values count as unset.
EnvLookup process_environment();

// $XDG_CONFIG_HOME, else $HOME/.config. Error "no_home" when neither is set.
Result<std::string> config_home(const EnvLookup& env);
// $XDG_DATA_HOME, else $HOME/.local/share. Error "no_home" when neither is set.
Result<std::string> data_home(const EnvLookup& env);

// The download folder: the XDG_DOWNLOAD_DIR line of user-dirs.dirs in the configuration
// folder ("$HOME/…" or an absolute path), else $HOME/Downloads. Does not create it.
// Error "no_home" (detail: which variable is missing) when HOME is needed but unset.
Result<std::string> download_folder(const EnvLookup& env, const FileSystem& fs);

}  // namespace velkor::desktop
