/*
 * Tests load_settings against a temporary data directory and an injected getenv backed by a map,
 * so no real environment variable is read or changed. The first test covers environment over file
 * over defaults, the derived defaults, and a set of malformed files. The second checks that a
 * fixed clock is accepted only with test_faults on.
 */
#include "platform/settings/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace velkor {
namespace {

TEST(Settings, FileThenEnvironmentThenDefaults) {
  // mkdtemp replaces the X's in place, which is why the template is a writable array and not a
  // literal.
  char tmpl[] = "/tmp/velkor-settings-XXXXXX";
  std::string dir = ::mkdtemp(tmpl);
  std::ofstream(dir + "/velkor.toml") << "# Einstellungen\nport = 9000\nlisten = \"0.0.0.0\"\n"
                                         "allowed_origins = [\"https://a.example\", \"https://b.example\"]\n"
                                         "max_body_mib = 10 # Kommentar\n";
  std::map<std::string, std::string> env = {{"VELKOR_PORT", "9100"}};
  // The lambda captures env by reference, so entries changed later in the test reach the next
  // load_settings call.
  auto getenv = [&](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  };
  auto s = load_settings(dir, getenv);
  ASSERT_TRUE(s.ok()) << s.error().message;
  EXPECT_EQ(s->port, 9100);  // the environment wins
  EXPECT_EQ(s->listen_address, "0.0.0.0");
  EXPECT_EQ(s->allowed_origins, (std::vector<std::string>{"https://a.example", "https://b.example"}));
  EXPECT_EQ(s->max_body_bytes, 10ull << 20);
  EXPECT_EQ(s->database, dir + "/velkor.db");
  // The listen address comes from the file and the port from the environment, which shows the
  // default is built after every override.
  EXPECT_EQ(s->public_url, "http://0.0.0.0:9100");
  EXPECT_EQ(s->database_url, "");  // the SQLite file unless an address is set
  env["VELKOR_DATABASE_URL"] = "postgresql://velkor@db.intern:5432/velkor";
  EXPECT_EQ(load_settings(dir, getenv)->database_url, "postgresql://velkor@db.intern:5432/velkor");

  // Each bad file triggers one refusal: a port above 65535, an unknown key, a non-number, an
  // unterminated quote, a line without '=', and a database scheme that is not PostgreSQL.
  for (std::string bad : {"port = 70000\n", "gibtsnicht = 1\n", "port = abc\n", "listen = \"offen\n", "nur text\n",
                          "database_url = \"mysql://x\"\n"}) {
    std::ofstream(dir + "/velkor.toml") << bad;
    // Clearing the environment leaves the file as the only source, so each refusal must come from
    // the file.
    env.clear();
    auto r = load_settings(dir, getenv);
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_EQ(r.error().code, "settings_invalid");
  }
  std::filesystem::remove_all(dir);
}

// A clock that stands still would date real invoices wrongly: it needs test_faults.
TEST(Settings, ATestClockOnlyWithTestFaults) {
  using namespace std::chrono;
  struct Case {
    std::map<std::string, std::string> env;
    bool accepted;
  };
  // Only the empty case and the clock with test_faults set to true load. Test faults that are
  // missing or false, and an unparsable time, are refused.
  const Case cases[] = {
      {{}, true},
      {{{"VELKOR_TEST_CLOCK", "2026-01-31T09:00:00Z"}}, false},
      {{{"VELKOR_TEST_CLOCK", "2026-01-31T09:00:00Z"}, {"VELKOR_TEST_FAULTS", "false"}}, false},
      {{{"VELKOR_TEST_CLOCK", "2026-01-31T09:00:00Z"}, {"VELKOR_TEST_FAULTS", "true"}}, true},
      {{{"VELKOR_TEST_CLOCK", "Ende Januar"}, {"VELKOR_TEST_FAULTS", "true"}}, false},
  };
  char tmpl[] = "/tmp/velkor-settings-XXXXXX";
  std::string dir = ::mkdtemp(tmpl);
  for (const Case& c : cases) {
    auto getenv = [&](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    auto s = load_settings(dir, getenv);
    ASSERT_EQ(s.ok(), c.accepted) << (c.env.empty() ? "" : c.env.begin()->second);
    if (!s) {
      EXPECT_EQ(s.error().code, "settings_invalid");
      // Whether the time failed to parse or test_faults was missing, the message must name a test_
      // key.
      EXPECT_NE(s.error().message.find("test_"), std::string::npos) << s.error().message;
    } else if (c.env.count("VELKOR_TEST_CLOCK")) {
      // 2026-01-31T09:00:00Z must equal that day's midnight plus nine hours.
      EXPECT_EQ(s->test_clock, sys_days(year(2026) / 1 / 31) + hours(9));
    } else {
      EXPECT_FALSE(s->test_clock);
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace velkor
