/*
 * Decides which server the desktop program talks to and builds the content-security policy for it.
 * load_config takes the server address from the VELKOR_SERVER_URL variable, then from the settings
 * file, then from the build default. It accepts only an http or https origin with a host and drops
 * trailing slashes. The policy is built from that origin together with the build-time origins;
 * build_settings turns the compile-time macros into a BuildSettings.
 */
#include "app_config.h"

#include <sstream>

#include "build_settings.h"
#include "common/content_security_policy.h"

namespace velkor::desktop {
namespace {

// Strips spaces, tabs and the carriage return that CRLF files leave on each line; a line of blanks
// only gives "".
std::string trim(std::string s) {
  size_t a = s.find_first_not_of(" \t\r");
  size_t b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// `server_url = "…"` (quotes optional) from the settings file, if there is one.
std::optional<std::string> server_url_from_file(const BuildSettings& build, const EnvLookup& env,
                                                const FileSystem& fs) {
  auto config = config_home(env);
  if (!config) return std::nullopt;
  // A missing config home or unreadable file simply means no value from the file, so the caller
  // falls back further.
  auto text = fs.read_file(*config + "/" + build.app_id + "/velkor.toml");
  if (!text) return std::nullopt;
  std::istringstream lines(*text);
  // The first line whose trimmed key is server_url wins; lines without '=' such as "# Server" are
  // skipped. A line "server_url =" returns "", which load_config treats like no setting.
  for (std::string line; std::getline(lines, line);) {
    size_t eq = line.find('=');
    if (eq == std::string::npos || trim(line.substr(0, eq)) != "server_url") continue;
    std::string value = trim(line.substr(eq + 1));
    // Only a matching pair of double quotes is removed; single quotes stay part of the value.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return value;
  }
  return std::nullopt;
}

}  // namespace

BuildSettings build_settings() {
  // Positional initialisation: the order must match the fields of BuildSettings exactly.
  return {VELKOR_DESKTOP_APP_ID,          VELKOR_DESKTOP_VERSION,        VELKOR_DESKTOP_SERVER_URL,
          VELKOR_DESKTOP_PROVIDER_DOMAIN, VELKOR_DESKTOP_CAPTCHA_ORIGIN, VELKOR_DESKTOP_RANGE_ORIGIN,
          VELKOR_DESKTOP_UPDATE_ORIGIN,   VELKOR_DESKTOP_SCRIPT_HASH};
}

std::string content_security_policy(const BuildSettings& b, const std::string& server_url) {
  std::string server = origin_of(server_url);
  std::string provider_https = b.provider_domain.empty() ? "" : "https://*." + b.provider_domain;
  std::string provider_wss = b.provider_domain.empty() ? "" : "wss://*." + b.provider_domain;
  CspSources sources;
  sources.script = {b.script_hash, b.captcha_origin};
  sources.connect = {server,         websocket_origin(server), provider_https, provider_wss,
                     b.range_origin, b.captcha_origin,         b.update_origin};
  sources.frame = {b.captcha_origin};
  sources.upgrade_insecure = server.starts_with("https://");
  return velkor::content_security_policy(sources);
}

Result<AppConfig> load_config(const BuildSettings& build, const EnvLookup& env, const FileSystem& fs) {
  // The file is read even when the variable is set, because the argument of value_or is evaluated
  // first. A variable set to "" wins over the file and then leads straight to the build default.
  std::string url = env("VELKOR_SERVER_URL").value_or(server_url_from_file(build, env, fs).value_or(""));
  if (url.empty()) url = build.default_server_url;
  std::string origin = origin_of(url);
  bool web =
      (origin.starts_with("http://") && origin.size() > 7) || (origin.starts_with("https://") && origin.size() > 8);
  // The check is made on the origin because that is what goes into the policy; a quote or ';'
  // there would end the connect-src source list.
  if (!web || origin.find_first_of(" \"'\\;") != std::string::npos) {
    return make_error("bad_server_url", "Die Server-Adresse „" + url + "“ ist keine http- oder https-Adresse.");
  }
  while (url.ends_with('/')) url.pop_back();
  return AppConfig{build, url, content_security_policy(build, origin)};
}

}  // namespace velkor::desktop
