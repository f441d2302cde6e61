/*
 * Tests the gate on real temporary folders through TestWorld: the time parser and file naming as
 * pure functions, session_check against combinations of session file and key file, and
 * gate_guard's memory with a ticker the test advances by hand. The fixture writes machine settings
 * that point the root at a fresh TAM folder, which gate_guard then returns on success.
 */
#include "tam/gate.h"

#include <gtest/gtest.h>

#include "tam/settings.h"
#include "tam/test_folder.h"

namespace velkor::tam {
namespace {

TEST(GueltigBis, ReadsTheSixDigitGroups) {
  struct Case {
    std::string text;
    std::optional<int64_t> seconds;
  } cases[] = {
      {"2026-03-01T12:00:00", kTestNow},
      {"2026-03-01T12:00:00.000Z", kTestNow},
      {"2026/03/01 12:00:00", kTestNow},  // separators are not checked
      {"1970-01-01T00:00:00", 0},
      {"2024-02-29T23:59:59Z", 1709251199},
      {"2026-02-29T12:00:00", 1772366400},    // no range check: runs on into March
      {"2026-13-01T00:00:00", 1798761600},    // month 13 is January of the next year
      {"2026-03-01T12:00", std::nullopt},     // too short
      {"2026-3-01T12:00:00Z", std::nullopt},  // a group with a separator in it
      {"2026-03-01T12:0a:00", std::nullopt},
      {"", std::nullopt},
  };
  // The first three cases all give kTestNow, the same instant the session cases below measure
  // their minutes from.
  for (const auto& c : cases) EXPECT_EQ(parse_gueltig_bis(c.text), c.seconds) << c.text;
}

TEST(SessionFileName, RefusesPartsThatLeaveTheFolder) {
  EXPECT_EQ(session_file_name({"pc1", "eva"}), "pc1-eva.json");
  // Each identity either leaves the session folder or lacks a host or user, so none yields a file
  // name.
  for (Identity id : {Identity{"pc1", "../eva"}, Identity{"pc1", "a/b"}, Identity{"x\\y", "eva"}, Identity{"..", "eva"},
                      Identity{"", "eva"}, Identity{"pc1", ""}})
    EXPECT_EQ(session_file_name(id), std::nullopt) << id.host << " " << id.user;
}

class GateTest : public ::testing::Test {
 public:
  TestWorld t;
  World w = t.world();
  std::string root = t.tam_folder("drive/TAM");

  void SetUp() override {
    MachineSettings s;
    // The settings point the root at the test's TAM folder; a successful gate_guard below returns
    // exactly this path.
    s.tam_wurzel = root;
    s.fassung = 1;
    ASSERT_TRUE(write_settings(*w.fs, w.settings_dir(), s).ok());
  }
};

TEST_F(GateTest, SessionCheckDecides) {
  struct Case {
    std::string what;
    std::optional<std::string> session;  // none: no file
    bool key;
    GateRecord expected;
  } cases[] = {
      {"no session",
       std::nullopt,
       true,
       {false, std::nullopt, std::nullopt, std::nullopt, false, true,
        "Für diesen Rechner und Benutzer ist keine Sitzung offen."}},
      {"unreadable",
       "{kaputt",
       true,
       {false, std::nullopt, std::nullopt, std::nullopt, true, true, "Die Sitzungsangabe ist unlesbar."}},
      {"open for 90 minutes",
       R"({"gueltig-bis":"2026-03-01T13:30:00Z","kennung":"Eva"})",
       true,
       {true, "Eva", "2026-03-01T13:30:00Z", 90, true, true, ""}},
      {"30 seconds left counts as expired",
       R"({"gueltig-bis":"2026-03-01T12:00:30Z","kennung":"Eva"})",
       true,
       {false, "Eva", "2026-03-01T12:00:30Z", 0, true, true, "Die Sitzung ist abgelaufen."}},
      {"expired an hour ago",
       R"({"gueltig-bis":"2026-03-01T10:59:30Z"})",
       true,
       {false, std::nullopt, "2026-03-01T10:59:30Z", -60, true, true, "Die Sitzung ist abgelaufen."}},
      {"valid but the key is elsewhere",
       R"({"gueltig-bis":"2026-03-01T13:30:00Z","kennung":"Eva"})",
       false,
       {false, "Eva", "2026-03-01T13:30:00Z", 90, true, false,
        "Die Sitzung gehört zu einem anderen Rechner — hier fehlt der örtliche Schlüssel."}},
      {"no time",
       R"({"kennung":7,"gueltig-bis":null})",
       true,
       {false, std::nullopt, std::nullopt, std::nullopt, true, true, "Die Sitzung ist abgelaufen."}},
      {"garbled time",
       R"({"gueltig-bis":"bald"})",
       true,
       {false, std::nullopt, "bald", std::nullopt, true, true, "Die Sitzung ist abgelaufen."}},
  };
  for (const auto& c : cases) {
    // Each case starts from neither file: the session file and the whole key folder are removed,
    // then only what the case asks for is written.
    std::filesystem::remove(t.session_path(root));
    std::filesystem::remove_all(t.tmp.at("data/TAM-Schleuse"));
    if (c.session) t.write_session(root, *c.session);
    if (c.key) t.write_key();
    // With the time fixed at kTestNow, 13:30:00 is 5400 seconds ahead, hence 90 minutes, and
    // 10:59:30 is 3630 seconds behind, which truncates to -60.
    EXPECT_EQ(session_check(w, root), c.expected) << c.what;
  }
}

TEST_F(GateTest, TheIdentityComesFromTheWorldNotFromTheEnvironment) {
  t.open_gate(root);
  EXPECT_TRUE(session_check(w, root).offen);
  t.identity.user = "../../../pc1-eva";  // would name the same file through the folder above
  // The unsafe user part is refused before any file is read, so the open session is not found
  // through it.
  EXPECT_EQ(session_check(w, root).grund, "Für diesen Rechner und Benutzer ist keine Sitzung offen.");
}

TEST_F(GateTest, GuardRemembersAClosedGateForThreeSecondsOnly) {
  GateMemory memory;
  auto first = gate_guard(w, memory);
  ASSERT_FALSE(first.ok());
  EXPECT_EQ(first.error().message, "Für diesen Rechner und Benutzer ist keine Sitzung offen.");

  t.open_gate(root);
  // 2999 ms truncates to 2 whole seconds, so the closed outcome is reused even though the session
  // now exists.
  t.ticker.advance(std::chrono::milliseconds(2999));
  auto remembered = gate_guard(w, memory);
  ASSERT_FALSE(remembered.ok());
  EXPECT_EQ(remembered.error().message, "Die TAM-Schleuse ist zu.");  // no reason from memory

  // One more millisecond makes 3 seconds, so the guard checks the folder again and finds the open
  // session.
  t.ticker.advance(std::chrono::milliseconds(1));
  auto checked = gate_guard(w, memory);
  ASSERT_TRUE(checked.ok());
  EXPECT_EQ(*checked, root);

  std::filesystem::remove(t.session_path(root));
  EXPECT_TRUE(gate_guard(w, memory).ok());  // still the open outcome of a moment ago
  // gate_state ignores the memory and reads the now missing session file.
  EXPECT_FALSE(gate_state(w, memory).offen);
  EXPECT_FALSE(gate_guard(w, memory).ok());  // gate_state forgot the memory
}

TEST_F(GateTest, WithoutAReachableRoot) {
  GateMemory memory;
  // Renaming the folder leaves the settings pointing at a path that no longer exists, so the root
  // lookup fails.
  std::filesystem::rename(root, t.tmp.at("drive/TAM-umbenannt"));
  auto guarded = gate_guard(w, memory);
  ASSERT_FALSE(guarded.ok());
  EXPECT_EQ(guarded.error().message, "Der TAM-Ordner ist gerade nicht erreichbar.");
  // Without a root the record is the closed default: every optional null and both presence flags
  // false.
  EXPECT_EQ(to_json(gate_state(w, memory)).dump(),
            R"({"offen":false,"kennung":null,"gueltig_bis":null,"rest_minuten":null,"sitzung_vorhanden":false,)"
            R"("schluessel_vorhanden":false,"grund":"Der TAM-Ordner ist gerade nicht erreichbar."})");
}

}  // namespace
}  // namespace velkor::tam
