/*
 * Checks the content-security policy for full and for empty build settings, and the order in which
 * load_config takes the server address, plus the addresses it refuses. An in-memory file system
 * and a made-up environment stand in for the disk and the process.
 */
#include "app_config.h"

#include <gtest/gtest.h>

#include "commands/memory_file_system.h"
#include "commands/test_support.h"

namespace velkor::desktop {
namespace {

// Fields in BuildSettings order: id, version, default server, provider domain, captcha, range,
// update, script hash.
BuildSettings settings() {
  return {"de.velkor.test",          "1.0.282",
          "http://127.0.0.1:8080",   "velkor.cloud",
          "https://captcha.example", "https://range.example",
          "https://updates.example", "'sha256-abc='"};
}

TEST(ContentSecurityPolicy, AllowsExactlyTheConfiguredOrigins) {
  // An https server with a port yields both its https and its wss origin and turns on
  // upgrade-insecure-requests.
  std::string csp = content_security_policy(settings(), "https://firma.example:8443");
  for (const char* directive : {
           "default-src 'self'",
           "script-src 'self' 'wasm-unsafe-eval' 'sha256-abc=' https://captcha.example",
           "style-src 'self' 'unsafe-inline'",
           "img-src 'self' data: blob: https:",
           "media-src 'self' data: blob: https:",
           "font-src 'self' data:",
           "connect-src 'self' https://firma.example:8443 wss://firma.example:8443 https://*.velkor.cloud "
           "wss://*.velkor.cloud https://range.example https://captcha.example https://updates.example",
           "frame-src 'self' blob: https://captcha.example",
           "worker-src 'self' blob:",
           "manifest-src 'self'",
           "object-src 'none'",
           "base-uri 'none'",
           "form-action 'self'",
           "frame-ancestors 'none'",
           "upgrade-insecure-requests",
       }) {
    // Each directive is only searched for as a substring, so the order of directives is not
    // checked, but the order of sources inside one is.
    EXPECT_NE(csp.find(directive), std::string::npos) << directive;
  }
}

TEST(ContentSecurityPolicy, LocalHttpServerAndEmptySettings) {
  BuildSettings bare{"de.velkor.test", "1", "http://127.0.0.1:8080", "", "", "", "", ""};
  std::string csp = content_security_policy(bare, "http://127.0.0.1:8080");
  // The ';' right after the ws origin shows that the empty settings add no further sources.
  EXPECT_NE(csp.find("connect-src 'self' http://127.0.0.1:8080 ws://127.0.0.1:8080;"), std::string::npos);
  EXPECT_NE(csp.find("script-src 'self' 'wasm-unsafe-eval';"), std::string::npos);
  EXPECT_EQ(csp.find("upgrade-insecure-requests"), std::string::npos);
}

TEST(LoadConfig, ServerAddressFromEnvironmentFileOrBuild) {
  MemoryFileSystem fs;
  auto home = env_of({{"HOME", "/home/eva"}});
  // No variable and no file, so the build default is used.
  EXPECT_EQ(load_config(settings(), home, fs)->server_url, "http://127.0.0.1:8080");
  // A comment line, a quoted value and a trailing slash, all handled by the file reader.
  fs.files["/home/eva/.config/de.velkor.test/velkor.toml"] = "# Server\nserver_url = \"https://velkor.firma.de/\"\n";
  auto from_file = load_config(settings(), home, fs);
  EXPECT_EQ(from_file->server_url, "https://velkor.firma.de");
  // The policy follows the server from the file, not the build default.
  EXPECT_NE(from_file->csp.find("wss://velkor.firma.de"), std::string::npos);
  // The settings file is still present here; the variable takes precedence over it.
  auto from_env =
      load_config(settings(), env_of({{"HOME", "/home/eva"}, {"VELKOR_SERVER_URL", "http://10.0.0.2:9000"}}), fs);
  EXPECT_EQ(from_env->server_url, "http://10.0.0.2:9000");

  // In turn: wrong scheme, no scheme, no host, and a ';' inside the address.
  for (const char* bad : {"ftp://x", "javascript:alert(1)", "http://", "https://a.example; script-src *"}) {
    auto r = load_config(settings(), env_of({{"VELKOR_SERVER_URL", bad}}), fs);
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_EQ(r.error().message, "Die Server-Adresse „" + std::string(bad) + "“ ist keine http- oder https-Adresse.");
  }
}

}  // namespace
}  // namespace velkor::desktop
