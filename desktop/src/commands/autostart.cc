/*
 * Switches starting with the session on and off through an XDG autostart entry. The entry's path
 * is built from the config home and the app id. enable creates the directory and writes the entry,
 * disable removes it, and is_enabled reads it back; each failure is wrapped in a German message
 * that carries the underlying detail. desktop_exec_quote escapes the executable's path twice for
 * the Exec key.
 */
#include "commands/autostart.h"

#include <sstream>

namespace velkor::desktop {

// Example: "/opt/back\slash" becomes "/opt/back\\slash" inside quotes after the first pass, and
// the second pass doubles both backslashes to four.
std::string desktop_exec_quote(const std::string& path) {
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string out;
  for (char c : quoted) {
    // The second pass also doubles the backslashes that the first one added.
    if (c == '\\') out += '\\';
    out += c;
  }
  return out;
}

Result<std::string> Autostart::entry_path() const {
  // An unset HOME, for instance, comes back here as an error.
  auto config = config_home(env_);
  if (!config) return config.error();
  return *config + "/autostart/" + app_id_ + ".desktop";
}

std::string Autostart::entry_text() const {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Velkor\n"
         "Exec=" +
         desktop_exec_quote(executable_) +
         "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

Result<bool> Autostart::is_enabled() const {
  auto path = entry_path();
  if (!path) return make_error("autostart", "Autostart nicht lesbar: " + path.error().detail);
  auto text = fs_.read_file(*path);
  if (!text) {
    // No entry means autostart is off, not that reading failed.
    if (text.error().code == "missing") return false;
    return make_error("autostart", "Autostart nicht lesbar: " + text.error().detail);
  }
  std::istringstream lines(*text);
  for (std::string line; std::getline(lines, line);) {
    // Lines must match exactly; any other content counts as on.
    if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return false;
  }
  return true;
}

Status Autostart::enable() {
  auto path = entry_path();
  if (!path) return make_error("autostart", "Autostart ließ sich nicht einschalten: " + path.error().detail);
  // The autostart directory may not exist yet; the entry is written only if creating it worked,
  // and it is replaced whole, so enabling twice is harmless.
  auto made = fs_.create_directories(parent_path(*path));
  if (made) made = fs_.replace_file(*path, entry_text());
  if (!made) return make_error("autostart", "Autostart ließ sich nicht einschalten: " + made.error().detail);
  return ok_status();
}

Status Autostart::disable() {
  auto path = entry_path();
  if (!path) return make_error("autostart", "Autostart ließ sich nicht ausschalten: " + path.error().detail);
  auto removed = fs_.remove_file(*path);
  if (!removed) return make_error("autostart", "Autostart ließ sich nicht ausschalten: " + removed.error().detail);
  return ok_status();
}

}  // namespace velkor::desktop
