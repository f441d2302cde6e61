/*
 * Resolves the user's folders from environment values provided through an EnvLookup. config_home
 * and data_home use an absolute XDG variable if one is set, and otherwise a fixed path below HOME.
 * download_folder reads the XDG_DOWNLOAD_DIR line of user-dirs.dirs inside config_home, then falls
 * back to HOME/Downloads. Each function builds path strings only and creates nothing.
 */
#include "commands/user_dirs.h"

#include <cstdlib>
#include <sstream>

namespace velkor::desktop {
namespace {

Result<std::string> home(const EnvLookup& env) {
  auto h = env("HOME");
  if (!h) return make_error("no_home", "", "HOME ist nicht gesetzt");
  return *h;
}

Result<std::string> xdg_home(const EnvLookup& env, const std::string& var, const std::string& below_home) {
  // Only an absolute value is used. A relative one such as "relativ" is ignored, exactly as if it
  // were unset.
  if (auto v = env(var); v && v->starts_with('/')) return *v;
  auto h = home(env);
  if (!h) return h.error();
  return *h + below_home;
}

// One value of user-dirs.dirs: a quoted path, starting with "$HOME" or "/". Backslash
// escapes are allowed by the format; only `\"`, `\\` and `\$` occur in practice.
std::optional<std::string> user_dir_value(std::string_view quoted, const std::string& home_dir) {
  // The value must open with a quote. The closing quote is the last one on the line, so close == 0
  // means the opening quote is the only one there.
  if (quoted.size() < 2 || quoted.front() != '"') return std::nullopt;
  size_t close = quoted.rfind('"');
  if (close == 0) return std::nullopt;
  std::string raw;
  std::string_view body = quoted.substr(1, close - 1);
  for (size_t i = 0; i < body.size(); ++i) {
    // A backslash is dropped and the character after it is kept as written. A backslash at the
    // very end has nothing after it, so it stays.
    if (body[i] == '\\' && i + 1 < body.size()) ++i;
    raw += body[i];
  }
  // substr(5) removes "$HOME" and keeps the slash and what follows. For example, "$HOME/Downloads
  // neu" with home "/home/eva" gives "/home/eva/Downloads neu". A value such as "$HOMEX" matches
  // neither this test nor the absolute one, so it is rejected.
  if (raw == "$HOME" || raw.starts_with("$HOME/")) {
    // If HOME is unset there is nothing to expand, so a "$HOME" value is rejected.
    if (home_dir.empty()) return std::nullopt;
    return home_dir + raw.substr(5);
  }
  if (raw.starts_with('/')) return raw;
  return std::nullopt;
}

}  // namespace

EnvLookup process_environment() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* v = std::getenv(name.c_str());
    // An unset variable and one set to an empty string both count as unset.
    if (v == nullptr || *v == '\0') return std::nullopt;
    return std::string(v);
  };
}

Result<std::string> config_home(const EnvLookup& env) { return xdg_home(env, "XDG_CONFIG_HOME", "/.config"); }
Result<std::string> data_home(const EnvLookup& env) { return xdg_home(env, "XDG_DATA_HOME", "/.local/share"); }

Result<std::string> download_folder(const EnvLookup& env, const FileSystem& fs) {
  // An empty home_dir here makes every "$HOME" value in the file rejected, while absolute values
  // still work.
  std::string home_dir = env("HOME").value_or("");
  // A missing configuration folder or an unreadable file does not cause an error; the code simply
  // falls back to the default.
  if (auto config = config_home(env)) {
    if (auto text = fs.read_file(*config + "/user-dirs.dirs")) {
      std::istringstream lines(*text);
      for (std::string line; std::getline(lines, line);) {
        constexpr std::string_view kKey = "XDG_DOWNLOAD_DIR=";
        // The key must begin the line, so indented or commented-out lines are skipped. The first
        // accepted line wins; a rejected line lets later lines be tried.
        if (!line.starts_with(kKey)) continue;
        auto dir = user_dir_value(std::string_view(line).substr(kKey.size()), home_dir);
        // "$HOME/" alone means the folder is switched off; the usual place stands in.
        if (dir && *dir != home_dir && *dir != home_dir + "/") return *dir;
      }
    }
  }
  // HOME is needed only for this fallback, which is why its absence is reported only here.
  auto h = home(env);
  if (!h) return h.error();
  return *h + "/Downloads";
}

}  // namespace velkor::desktop
