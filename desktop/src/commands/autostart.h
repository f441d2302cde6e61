// Start with the session: an XDG autostart entry (~/.config/autostart/<id>.desktop)
// that starts the executable itself, without arguments, when the user logs in. An
// entry switched off by the desktop (Hidden=true, X-GNOME-Autostart-enabled=false)
// counts as off. Not thread-safe on its own; the bridge runs the calls one at a time.
#pragma once

#include <string>

#include "commands/file_system.h"
#include "commands/user_dirs.h"
#include "common/result.h"

namespace velkor::desktop {

class Autostart {
 public:
  Autostart(FileSystem& fs, EnvLookup env, std::string app_id, std::string executable)
      : fs_(fs), env_(std::move(env)), app_id_(std::move(app_id)), executable_(std::move(executable)) {}

  // Errors "Autostart nicht lesbar: …".
  Result<bool> is_enabled() const;
  // Writes the entry. Errors "Autostart ließ sich nicht einschalten: …".
  Status enable();
  // Removes the entry; no entry is not an error. Errors "Autostart ließ sich nicht ausschalten: …".
  Status disable();

  // The entry's text (exposed for tests).
  std::string entry_text() const;

 private:
  Result<std::string> entry_path() const;

  FileSystem& fs_;
  EnvLookup env_;
  std::string app_id_;
  std::string executable_;
};

// Quotes a path for the Exec key of a desktop entry: inside double quotes '"', '`',
// '$' and '\' get a backslash, and every backslash of the result is doubled once more
// because Exec is also a string value.
std::string desktop_exec_quote(const std::string& path);

}  // namespace velkor::desktop
