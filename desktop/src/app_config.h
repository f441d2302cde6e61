// The program's configuration: identity and content-security origins fixed at build
// time (build_settings.h), and the server address, a setting of the person
// (VELKOR_SERVER_URL, else `server_url = …` in ~/.config/<id>/velkor.toml, else the
// build default). Built once at start; plain values afterwards.
#pragma once

#include <string>
#include <vector>

#include "commands/file_system.h"
#include "commands/user_dirs.h"
#include "common/result.h"

namespace velkor::desktop {

struct BuildSettings {
  std::string app_id;  // reverse-domain identifier
  std::string version;
  std::string default_server_url;
  std::string provider_domain;  // linked installations: https and wss on any subdomain
  std::string captcha_origin;
  std::string range_origin;   // password range service
  std::string update_origin;  // updates and program download
  std::string script_hash;    // 'sha256-…' of the interface's inline script, if any
};

// The settings this executable was built with.
BuildSettings build_settings();

inline constexpr const char* kProductName = "Velkor";
inline constexpr const char* kScheme = "velkor";
inline constexpr const char* kAppOrigin = "velkor://app";

struct AppConfig {
  BuildSettings build;
  std::string server_url;  // the server the interface talks to, without a trailing '/'
  std::string csp;
};

// The policy for every page of the embedded interface. The server's own origin (and
// its ws/wss twin) is allowed to connect; upgrade-insecure-requests only when the
// server is reached over https, since upgrading a local http server breaks every call.
std::string content_security_policy(const BuildSettings& build, const std::string& server_url);

// Reads the server setting. Error "bad_server_url" ("Die Server-Adresse „…“ ist keine
// http- oder https-Adresse.") for anything else.
Result<AppConfig> load_config(const BuildSettings& build, const EnvLookup& env, const FileSystem& fs);

}  // namespace velkor::desktop
