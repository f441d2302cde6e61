// Pure rules of the diagnostics: the fingerprint twin on the page's cases, the
// measurements' status rules and sizes, and the security findings on planted faults.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "common/case_file.h"
#include "core/database_figures.h"
#include "core/error_fingerprint.h"
#include "core/measurements.h"

namespace velkor::core {
namespace {

using namespace std::chrono_literals;

// Each shared case gives quelle, ort and text and expects the stored fingerabdruck, and
// SCOPED_TRACE names the failing case. The size check stops a missing or nearly empty case file
// from passing with no cases run.
TEST(ErrorFingerprint, MatchesThePageOnTheSharedCases) {
  auto cases = velkor::testing::load_cases("common/cases/error_fingerprint.json");
  ASSERT_GT(cases["cases"].size(), 10u);
  for (const auto& c : cases["cases"]) {
    SCOPED_TRACE(c["name"].get<std::string>());
    EXPECT_EQ(
        error_fingerprint(c["quelle"].get<std::string>(), c["ort"].get<std::string>(), c["text"].get<std::string>()),
        c["fingerabdruck"].get<std::string>());
  }
}

TEST(ErrorFingerprint, CountsThePageUnitsWhenCutting) {
  // A character outside the basic plane is two units on the page: 6 + 147 + 3 × 2 = 159
  // fits; with 149 letters the third would end at 161 and is left out whole.
  std::string text(147, 'x');
  // Each of these characters is four bytes in UTF-8, so the cut has to count page units and not
  // bytes.
  for (int i = 0; i < 3; ++i) text += "\xF0\x9F\x98\x80";  // 😀
  std::string fp = error_fingerprint("web", "p", text);    // "web|p|" = 6 units
  EXPECT_EQ(fp, "web|p|" + std::string(147, 'x') + "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80");
  // With 149 letters only the first two characters stay: 6 + 149 + 2 × 2 = 159 units, and the
  // output is shorter than the input.
  EXPECT_EQ(error_fingerprint("web", "p", std::string(149, 'x') + "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80"),
            "web|p|" + std::string(149, 'x') + "\xF0\x9F\x98\x80\xF0\x9F\x98\x80");
}

TEST(Measurements, StatusRules) {
  // The cases pin the borders: 10 of 100 is still gut, 9 is warnung and 4 is fehler, while 0 of 0
  // gives unbekannt instead of dividing by zero.
  EXPECT_EQ(disk_status(50, 100), "gut");
  EXPECT_EQ(disk_status(10, 100), "gut");
  EXPECT_EQ(disk_status(9, 100), "warnung");
  EXPECT_EQ(disk_status(4, 100), "fehler");
  EXPECT_EQ(disk_status(0, 0), "unbekannt");
  // Load thresholds sit somewhere between 0.4 and 1.6 and between 1.6 and 4.1, and a negative load
  // reads as unbekannt.
  EXPECT_EQ(load_status(0.4), "gut");
  EXPECT_EQ(load_status(1.6), "warnung");
  EXPECT_EQ(load_status(4.1), "fehler");
  EXPECT_EQ(load_status(-1), "unbekannt");

  // A fixed point in time keeps the job ages independent of the real clock.
  const auto now = std::chrono::system_clock::time_point(1'800'000'000s);
  struct Case {
    const char* result;
    std::optional<std::chrono::system_clock::time_point> started;
    const char* status;
  };
  // ok turns to warnung between 2 and 27 hours. failed and abandoned are fehler even one minute
  // after the start. running becomes warnung past an hour (10 versus 61 minutes), and a job with
  // no start time is unbekannt whatever its result.
  for (const Case& c : std::vector<Case>{{"ok", now - 2h, "gut"},
                                         {"ok", now - 27h, "warnung"},
                                         {"failed", now - 1min, "fehler"},
                                         {"abandoned", now - 1min, "fehler"},
                                         {"running", now - 10min, "gut"},
                                         {"running", now - 61min, "warnung"},
                                         {"ok", std::nullopt, "unbekannt"}}) {
    SCOPED_TRACE(std::string(c.result) + " " + c.status);
    EXPECT_EQ(job_status(c.result, c.started, now), c.status);
  }
  // A false first argument gives unbekannt. A true one with no age gives fehler, and otherwise the
  // age decides: 1 hour gut, 30 hours warnung, 49 hours fehler.
  EXPECT_EQ(backup_status(false, std::nullopt), "unbekannt");
  EXPECT_EQ(backup_status(true, std::nullopt), "fehler");
  EXPECT_EQ(backup_status(true, std::chrono::seconds(3600)), "gut");
  EXPECT_EQ(backup_status(true, std::chrono::seconds(30 * 3600)), "warnung");
  EXPECT_EQ(backup_status(true, std::chrono::seconds(49 * 3600)), "fehler");
}

TEST(Measurements, SizeTexts) {
  // Sizes step by 1024 and use a decimal comma. 1536 = 1.5 × 1024 gives "1,5 KB", 150 KB shows no
  // decimal, and 5 × 2^40 gives "5,0 TB".
  EXPECT_EQ(size_text(0), "0 B");
  EXPECT_EQ(size_text(1023), "1023 B");
  EXPECT_EQ(size_text(1536), "1,5 KB");
  EXPECT_EQ(size_text(150 * 1024), "150 KB");
  EXPECT_EQ(size_text(5ull << 40), "5,0 TB");
}

TEST(SecurityFindings, NameEveryPlantedFault) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "velkor-befunde-test";
  // Leftovers from an earlier run are removed first, so they cannot add findings.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "secrets");
  // Both key files exist, but only the one readable by others (0644) should be reported as
  // schluesseldatei.
  std::ofstream(dir / "secrets" / "offen.key") << "x";
  std::ofstream(dir / "secrets" / "dicht.key") << "x";
  ::chmod((dir / "secrets" / "offen.key").c_str(), 0644);
  ::chmod((dir / "secrets" / "dicht.key").c_str(), 0600);

  // A Public table yields "oeffentlich" and also exposes its passwort_hash column, which the
  // columns lambda supplies for every table other than einladungen.
  rest::TableRule open;
  open.table = "oeffentlich_offen";
  open.scope = rest::Scope::Public;
  rest::TableRule invitations;
  invitations.table = "einladungen";
  invitations.scope = rest::Scope::Workspace;
  // Hiding token_hash keeps it out of the findings, so only api_secret is reported for
  // einladungen. The Internal table with its passwort_hash yields nothing.
  invitations.hidden = {"token_hash"};
  rest::TableRule internal;
  internal.table = "intern";
  internal.scope = rest::Scope::Internal;
  auto columns = [](const std::string& table) -> std::vector<std::string> {
    if (table == "einladungen") return {"id", "token_hash", "api_secret", "email"};
    return {"id", "passwort_hash"};
  };
  Settings settings;
  settings.data_dir = dir.string();
  // A plain http URL on a non-loopback host gives ohne_https, and test_faults set gives testmodus.
  settings.public_url = "http://velkor.example.org";
  settings.test_faults = true;
  std::vector<std::string> found;
  for (const auto& f : security_findings({open, invitations, internal}, columns, settings))
    found.push_back(f.art + " " + f.objekt);
  // Sorting makes the comparison independent of the order in which findings are produced.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"geheimnis_lesbar einladungen.api_secret",
                                             "geheimnis_lesbar oeffentlich_offen.passwort_hash",
                                             "oeffentlich oeffentlich_offen", "ohne_https public_url",
                                             "schluesseldatei secrets/offen.key", "testmodus test_faults"}));

  // Loopback and https are fine; a clean installation has no findings.
  settings.test_faults = false;
  // With the key at 0600, test_faults off and a column list of only "id", none of these URLs may
  // give a finding; the URL is printed on failure.
  for (const char* url : {"http://127.0.0.1:8080", "http://localhost:5173", "https://velkor.example.org"}) {
    settings.public_url = url;
    ::chmod((dir / "secrets" / "offen.key").c_str(), 0600);
    EXPECT_TRUE(security_findings(
                    {invitations}, [](const std::string&) { return std::vector<std::string>{"id"}; }, settings)
                    .empty())
        << url;
  }
  // The temporary directory is removed again so later runs start empty.
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace velkor::core
