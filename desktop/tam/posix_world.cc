/*
 * Builds the Linux World. Its file system and clocks are function-local statics shared by every
 * World it returns, and its lambdas call env each time they run, so the settings folder, key
 * folder, profile and drive roots follow the environment at the time of use. The identity comes
 * from the host name and the effective user's password entry.
 */
#include <pwd.h>
#include <unistd.h>

#include <climits>

#include "tam/paths.h"
#include "tam/world.h"

namespace velkor::tam {
namespace {

Identity os_identity() {
  Identity id;
  char host[HOST_NAME_MAX + 1] = {};
  // The length is one byte short of the zeroed buffer, so a truncated name still ends in a
  // terminator.
  if (::gethostname(host, sizeof host - 1) == 0) id.host = host;
  struct passwd pw;
  struct passwd* found = nullptr;
  char buf[4096];
  // Success with a null result means there is no entry, and user stays empty.
  if (::getpwuid_r(::geteuid(), &pw, buf, sizeof buf, &found) == 0 && found != nullptr) id.user = found->pw_name;
  return id;
}

}  // namespace

World posix_world(const std::string& app_id, std::function<std::optional<std::string>(const std::string&)> env) {
  static PosixFolderFs fs;
  static SystemClock clock;
  static SteadyClock ticker;
  auto data_home = [env]() -> std::optional<std::string> {
    // A relative XDG_DATA_HOME is ignored, and HOME/.local/share is used instead.
    if (auto x = env("XDG_DATA_HOME"); x && x->starts_with('/')) return *x;
    if (auto home = env("HOME")) return *home + "/.local/share";
    return std::nullopt;
  };
  World w;
  w.fs = &fs;
  w.clock = &clock;
  w.ticker = &ticker;
  w.settings_dir = [data_home, app_id]() -> std::optional<std::string> {
    auto d = data_home();
    if (!d) return std::nullopt;
    return join_path(*d, app_id);
  };
  w.key_dir = [data_home]() -> std::optional<std::string> {
    auto d = data_home();
    if (!d) return std::nullopt;
    return join_path(*d, "TAM-Schleuse");
  };
  w.profile = [env] { return env("HOME"); };
  w.drive_roots = [] {
    // The mount table is read up to 1 MiB; a table that cannot be read gives no roots.
    auto table = fs.read_prefix("/proc/self/mounts", 1 << 20);
    return table ? mount_points(*table) : std::vector<std::string>{};
  };
  w.identity = os_identity;
  w.rules = built_in_visibility_rules();
  return w;
}

}  // namespace velkor::tam
