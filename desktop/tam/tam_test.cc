/*
 * Exercises the Tam facade end to end on a temporary folder built by TestWorld. It covers setting
 * the root from a pasted path, searching drives for TAM folders, the states that stand() reports,
 * the gate (session file plus key) that guards reading, and tree, recent and search over a built
 * index. Each test gets a fresh fixture. ScriptedFs hooks run steps while a walk is listing
 * directories, such as moving the root or closing the gate, so the tests can check that such a
 * walk leaves nothing behind.
 */
#include "tam/tam.h"

#include <gtest/gtest.h>

#include <set>

#include "tam/settings.h"
#include "tam/test_folder.h"

namespace velkor::tam {
namespace {

// Fields initialise in declaration order: t comes first, so root's three markers exist and tam is
// built over t's World before any test body runs.
class TamTest : public ::testing::Test {
 public:
  TestWorld t;
  std::string root = t.tam_folder("home/Meine Ablage/TAM");
  std::unique_ptr<Tam> tam = std::make_unique<Tam>(t.world());

  // A failing ASSERT here only returns from this helper, so the calling test keeps running without
  // an open gate.
  void set_up_and_open() {
    ASSERT_TRUE(tam->ordner_setzen(root).ok());
    t.open_gate(root);
  }
  // Collects each element's "schluessel" in list order; callers sort where order is not part of
  // the contract.
  std::vector<std::string> keys(const Json& list) {
    std::vector<std::string> out;
    for (const auto& e : list) out.push_back(e["schluessel"]);
    return out;
  }
};

// The input carries spaces, quotes and a trailing newline and points at a file three levels down,
// yet the stored root is the TAM folder itself.
TEST_F(TamTest, APathInsideTheFolderFindsItsRoot) {
  t.tmp.file("home/Meine Ablage/TAM/40-SHOPS/laden/preise.csv", "x");
  auto set = tam->ordner_setzen("  \"" + root + "/40-SHOPS/laden/preise.csv\"\n");
  ASSERT_TRUE(set.ok()) << set.error().message;
  EXPECT_EQ(*set, root);
  // gesetzt_am is kTestNow from the FixedClock and rechner is the identity's host "pc1".
  EXPECT_EQ(tam->rechner_lesen().dump(),
            R"({"tam_wurzel":")" + root + R"(","gesetzt_am":1772366400,"rechner":"pc1","fassung":1})");
}

TEST_F(TamTest, PathsThatFindNoRoot) {
  std::string deep = root;
  // deep ends fourteen levels below root (t1 … t14), one level further than the upward search
  // reaches.
  for (int i = 1; i <= 14; ++i) deep += "/t" + std::to_string(i);
  std::filesystem::create_directories(deep);
  // home/halb keeps START-HIER.md and 00-ZENTRALE but loses 40-SHOPS, so two markers out of three
  // are not enough.
  t.tam_folder("home/halb");
  std::filesystem::remove_all(t.tmp.at("home/halb/40-SHOPS"));
  struct Case {
    std::string eingabe, message;
  } cases[] = {
      {"  \"\" ", "Es wurde kein Pfad eingegeben."},
      {deep, "Unter diesem Pfad liegt kein TAM-Ordner — START-HIER.md, 00-ZENTRALE oder 40-SHOPS fehlt."},
      {t.tmp.at("home/halb"),
       "Unter diesem Pfad liegt kein TAM-Ordner — START-HIER.md, 00-ZENTRALE oder 40-SHOPS fehlt."},
      {t.tmp.at("gibt-es-nicht"),
       "Unter diesem Pfad liegt kein TAM-Ordner — START-HIER.md, 00-ZENTRALE oder 40-SHOPS fehlt."},
  };
  // An empty quoted input, a too-deep path, a half folder and a missing path are all refused, and
  // only the first has its own message.
  for (const auto& c : cases) {
    auto set = tam->ordner_setzen(c.eingabe);
    ASSERT_FALSE(set.ok()) << c.eingabe;
    EXPECT_EQ(set.error().message, c.message);
  }
  // Dropping the last segment leaves t13, thirteen levels below root, which is still found.
  EXPECT_TRUE(tam->ordner_setzen(deep.substr(0, deep.rfind('/'))).ok());  // 13 levels below still counts
  EXPECT_EQ(tam->rechner_lesen()["tam_wurzel"], root);
}

// Expects one hit per real folder. home/halb lacks START-HIER.md and is left out, and the root
// seen again through the Spiegel link under a mount is not listed twice.
TEST_F(TamTest, SearchFindsEachFolderOnce) {
  t.tam_folder("home/GoogleDrive/My Drive/Firma");
  t.tam_folder("home/halb");
  std::filesystem::remove(t.tmp.at("home/halb/START-HIER.md"));
  t.tmp.dir("laufwerk");
  t.tmp.link(t.tmp.at("home/Meine Ablage/TAM"), "laufwerk/Spiegel");  // the same folder by another way
  t.mounts = {t.tmp.at("laufwerk")};
  auto found = tam->ordner_suchen();
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(found->dump(), R"([{"pfad":")" + t.tmp.at("home/GoogleDrive/My Drive/Firma") +
                               R"(","erkannt_ueber":"START-HIER.md, 00-ZENTRALE, 40-SHOPS"},{"pfad":")" + root +
                               R"(","erkannt_ueber":"START-HIER.md, 00-ZENTRALE, 40-SHOPS"}])");
}

// Walks the state from no root, to a root with a closed gate, to a built index, to a root that has
// moved away.
TEST_F(TamTest, StateFollowsRootGateAndIndex) {
  EXPECT_EQ(tam->stand().dump(), R"({"zustand":"NichtEingerichtet"})");
  ASSERT_TRUE(tam->ordner_setzen(root).ok());
  // A set root with a closed gate reports Laeuft and holds back every count.
  EXPECT_EQ(tam->stand().dump(), R"({"zustand":"Laeuft","bisher":0})");  // gate closed: no counts
  auto refused = tam->index_bauen();
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "Die TAM-Schleuse ist zu.");  // remembered from the state a moment ago

  t.open_gate(root);
  // schleuse() is called after opening the gate, before building, so that index_bauen no longer
  // answers with the refusal shown above.
  tam->schleuse();
  t.tmp.file("home/Meine Ablage/TAM/40-SHOPS/laden/preise.csv", "12345");
  ASSERT_TRUE(tam->index_bauen().ok());
  // dateien 3 counts START-HIER.md (8 bytes), preise.csv (5 bytes) and the session file. ordner 5
  // counts 00-ZENTRALE, 40-SHOPS, laden, schleuse and sitzungen.
  Json state = tam->stand();
  // The session file itself lies in the folder: listed, though never readable.
  uint64_t session_bytes = std::filesystem::file_size(t.session_path(root));
  // Build time and duration vary from run to run, so they are zeroed before the exact comparison.
  state["gebaut_am"] = 0;
  state["dauer_ms"] = 0;
  EXPECT_EQ(state.dump(),
            R"({"zustand":"Bereit","wurzel":")" + root +
                R"(","rechner":"pc1","gebaut_am":0,"dauer_ms":0,"dateien":3,"ordner":5,"bytes":)" +
                std::to_string(8 + 5 + session_bytes) +
                R"(,"gesperrt":0,"uebersprungen":0,"verknuepfungen":0,"gedeckelt":false,"wurzel_eintraege_damals":3,)"
                R"("wurzel_eintraege_jetzt":3})");
  // wurzel_eintraege_jetzt is counted again on each stand() call and rises to 4, while
  // wurzel_eintraege_damals keeps the 3 seen at build time.
  t.tmp.file("home/Meine Ablage/TAM/neu.md", "x");
  EXPECT_EQ(tam->stand()["wurzel_eintraege_jetzt"], 4);

  // Once the root is renamed, stand() reports only the last known root, and building is refused
  // with its own message.
  std::filesystem::rename(root, t.tmp.at("home/Meine Ablage/TAM-verschoben"));
  EXPECT_EQ(tam->stand().dump(), R"({"zustand":"WurzelUnerreichbar","zuletzt_hier":")" + root + R"("})");
  EXPECT_EQ(tam->index_bauen().error().message, "Der TAM-Ordner ist gerade nicht erreichbar.");
}

// Closing the gate removes an index that was already built, and reopening the gate does not bring
// it back.
TEST_F(TamTest, AClosedGateDropsWhatWasRead) {
  set_up_and_open();
  t.tmp.file("home/Meine Ablage/TAM/40-SHOPS/rechnung.md", "Rechnung 1");
  ASSERT_TRUE(tam->index_bauen().ok());
  auto top = keys(tam->baum(std::nullopt));
  std::sort(top.begin(), top.end());
  EXPECT_EQ(top, (std::vector<std::string>{"00-ZENTRALE", "40-SHOPS", "START-HIER.md"}));

  // The session file is removed and the fake ticker moved on 3 s. From then on baum is empty,
  // stand() is back to Laeuft and search reports the closed gate.
  std::filesystem::remove(t.session_path(root));
  t.ticker.advance(std::chrono::seconds(3));
  EXPECT_TRUE(tam->baum(std::nullopt).empty());
  EXPECT_EQ(tam->stand().dump(), R"({"zustand":"Laeuft","bisher":0})");
  EXPECT_EQ(tam->suchen("rechnung", false).error().message, "Die TAM-Schleuse ist zu.");

  t.open_gate(root);
  tam->schleuse();
  // Reopening the gate alone restores nothing; only a new index_bauen would fill the index again.
  EXPECT_TRUE(tam->baum(std::nullopt).empty());  // nothing comes back until read again
  EXPECT_TRUE(tam->zuletzt_geaendert(20).empty());
}

// alt.md is backdated 48 hours so that it cannot lead the recent list.
TEST_F(TamTest, TreeRecentAndSearch) {
  set_up_and_open();
  t.tmp.file("home/Meine Ablage/TAM/40-SHOPS/laden/alt.md", "alte Rechnung");
  t.tmp.file("home/Meine Ablage/TAM/40-SHOPS/laden/neu.md", "RECHNUNG 2026");
  t.tmp.file("home/Meine Ablage/TAM/40-SHOPS/laden/Rechnungen/x.txt", "");
  std::filesystem::last_write_time(t.tmp.at("home/Meine Ablage/TAM/40-SHOPS/laden/alt.md"),
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(48));
  ASSERT_TRUE(tam->index_bauen().ok());

  // baum of a directory key returns its direct children as full keys, including the subdirectory
  // Rechnungen.
  auto tree = tam->baum(std::string("40-SHOPS/laden"));
  std::vector<std::string> k = keys(tree);
  std::sort(k.begin(), k.end());
  EXPECT_EQ(k,
            (std::vector<std::string>{"40-SHOPS/laden/Rechnungen", "40-SHOPS/laden/alt.md", "40-SHOPS/laden/neu.md"}));
  // "40-SHOPS/lad" is only a text prefix of laden and matches no directory, so the result is
  // empty.
  EXPECT_TRUE(tam->baum(std::string("40-SHOPS/lad")).empty());

  auto recent = tam->zuletzt_geaendert(2);
  ASSERT_EQ(recent.size(), 2u);
  EXPECT_NE(recent[0]["schluessel"], "40-SHOPS/laden/alt.md");
  // Only files are counted: START-HIER.md, alt.md, neu.md, x.txt and the session file make five.
  EXPECT_EQ(tam->zuletzt_geaendert(1000).size(), 5u);  // files only, the session file among them

  // The query is trimmed and matched on names without regard to case, so only the directory
  // Rechnungen matches; neither file name contains the word.
  auto names = tam->suchen(" rechnung ", false);
  ASSERT_TRUE(names.ok());
  EXPECT_EQ(keys(*names), (std::vector<std::string>{"40-SHOPS/laden/Rechnungen"}));
  // Content search reports each hit in its own spelling, "Rechnung" in alt.md and "RECHNUNG" in
  // neu.md. The empty x.txt gives no hit.
  auto text = tam->suchen("rechnung", true);
  ASSERT_TRUE(text.ok());
  std::set<std::string> found;
  for (const auto& hit : *text)
    found.insert(hit["schluessel"].get<std::string>() + ":" + hit["treffer"].get<std::string>());
  EXPECT_EQ(found, (std::set<std::string>{"40-SHOPS/laden/alt.md:Rechnung", "40-SHOPS/laden/neu.md:RECHNUNG"}));
  // A one-letter query yields no hits, even though "r" occurs in both files.
  EXPECT_TRUE(tam->suchen("r", true)->empty());
}

// With 600 files the recent list stops at 500 whatever limit is asked for, and a limit of 0 gives
// an empty list.
TEST_F(TamTest, RecentIsCutAtFiveHundred) {
  set_up_and_open();
  for (int i = 0; i < 600; ++i) t.tmp.file("home/Meine Ablage/TAM/40-SHOPS/f" + std::to_string(i) + ".md");
  ASSERT_TRUE(tam->index_bauen().ok());
  EXPECT_EQ(tam->zuletzt_geaendert(1000).size(), 500u);
  EXPECT_TRUE(tam->zuletzt_geaendert(0).empty());
}

// The hook runs when the walk lists its first directory and moves the root to another folder that
// has an open gate. The build reports success, but its result is not kept: no counts and no tree.
TEST_F(TamTest, AWalkThatOutlivesItsRootIsThrownAway) {
  ScriptedFs fs;
  World w = t.world();
  w.fs = &fs;
  tam = std::make_unique<Tam>(w);
  set_up_and_open();
  std::string other = t.tam_folder("home/Anderer");
  t.open_gate(other);
  fs.on_first_list = [&] { ASSERT_TRUE(tam->ordner_setzen(other).ok()); };
  ASSERT_TRUE(tam->index_bauen().ok());
  EXPECT_EQ(tam->stand().dump(), R"({"zustand":"Laeuft","bisher":0})");
  EXPECT_TRUE(tam->baum(std::nullopt).empty());

  // A second build runs on the new root and is kept.
  ASSERT_TRUE(tam->index_bauen().ok());
  EXPECT_EQ(tam->stand()["wurzel"], other);
}

// The hook runs when 40-SHOPS is listed. At that point the root's three entries are already
// collected, so an open gate shows bisher ≥ 3. After the gate closes inside the walk, stand()
// shows bisher 0 and the build fails.
TEST_F(TamTest, ARunningWalkShowsItsProgressOnlyThroughAnOpenGate) {
  ScriptedFs fs;
  World w = t.world();
  w.fs = &fs;
  tam = std::make_unique<Tam>(w);
  set_up_and_open();
  t.tmp.file("home/Meine Ablage/TAM/40-SHOPS/a.md");
  Json during_open, during_closed;
  fs.on_list_of[root + "/40-SHOPS"] = [&] {
    during_open = tam->stand();
    std::filesystem::remove(t.session_path(root));
    tam->schleuse();
    during_closed = tam->stand();
  };
  EXPECT_FALSE(tam->index_bauen().ok());
  EXPECT_EQ(during_open["zustand"], "Laeuft");
  EXPECT_GE(during_open["bisher"].get<uint64_t>(), 3u);  // the root's entries at least
  EXPECT_EQ(during_closed.dump(), R"({"zustand":"Laeuft","bisher":0})");
  // After the failed build no walk is reported as running.
  EXPECT_FALSE(tam->building());
}

// The session vanishes and the ticker moves on during the first listing. The build fails with the
// session message, and reopening the gate afterwards shows that nothing from that walk was kept.
TEST_F(TamTest, AWalkThatOutlivesTheGateIsThrownAway) {
  ScriptedFs fs;
  World w = t.world();
  w.fs = &fs;
  tam = std::make_unique<Tam>(w);
  set_up_and_open();
  fs.on_first_list = [&] {
    std::filesystem::remove(t.session_path(root));
    t.ticker.advance(std::chrono::seconds(3));
  };
  auto built = tam->index_bauen();
  ASSERT_FALSE(built.ok());
  EXPECT_EQ(built.error().message, "Für diesen Rechner und Benutzer ist keine Sitzung offen.");
  t.open_gate(root);
  tam->schleuse();
  EXPECT_EQ(tam->stand().dump(), R"({"zustand":"Laeuft","bisher":0})");
}

}  // namespace
}  // namespace velkor::tam
