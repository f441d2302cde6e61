/*
 * Tests the argument layer and the assembled local command table. It covers name conversion both
 * ways, the presence and type checks with their exact German messages, and the full list of
 * command names in order. It also makes calls through the table into folder and download commands,
 * backed by an in-memory file system, a recording opener and a test folder.
 */
#include "commands/command_table.h"

#include <gtest/gtest.h>

#include <sstream>

#include "commands/local_commands.h"
#include "commands/memory_file_system.h"
#include "commands/test_support.h"
#include "tam/test_folder.h"

namespace velkor::desktop {
namespace {

TEST(ArgumentNames, CamelAndSnakeCase) {
  struct Case {
    std::string camel, snake;
  } cases[] = {{"inhaltBase64", "inhalt_base64"}, {"name", "name"}, {"zuletztGeaendertAm", "zuletzt_geaendert_am"}};
  for (const auto& c : cases) {
    EXPECT_EQ(snake_case(c.camel), c.snake);
    EXPECT_EQ(lower_camel_case(c.snake), c.camel);
    // snake_case must leave a snake_case name as it is, because map_arguments converts every
    // incoming key, snake_case keys included.
    EXPECT_EQ(snake_case(c.snake), c.snake);
  }
}

TEST(MapArguments, ChecksPresenceAndTypes) {
  using enum ArgType;
  std::vector<Param> params = {
      {"text", kText}, {"unter", kTextOrNull}, {"anzahl", kInteger}, {"volltext", kBool}, {"praefixe", kTextList}};
  // "anzahl" given as 3.0 shows that an integral float counts as an integer, and "extra" shows
  // that an unknown name is dropped rather than refused.
  Json good = {{"text", "a"}, {"anzahl", 3.0}, {"volltext", true}, {"praefixe", {"x", "y"}}, {"extra", 1}};
  auto mapped = map_arguments("cmd", params, good);
  ASSERT_TRUE(mapped.ok()) << mapped.error().message;
  EXPECT_TRUE((*mapped)["unter"].is_null());
  EXPECT_FALSE(mapped->contains("extra"));

  struct Case {
    Json args;
    std::string message;
  } cases[] = {
      {Json::array(), "Die Argumente von „cmd“ müssen ein Objekt sein."},
      {{{"anzahl", 1}, {"volltext", true}, {"praefixe", Json::array()}}, "Für „cmd“ fehlt das Argument „text“."},
      {{{"text", 5}, {"anzahl", 1}, {"volltext", true}, {"praefixe", Json::array()}},
       "Das Argument „text“ von „cmd“ muss ein Text sein."},
      {{{"text", "a"}, {"unter", 1}, {"anzahl", 1}, {"volltext", true}, {"praefixe", Json::array()}},
       "Das Argument „unter“ von „cmd“ muss ein Text oder null sein."},
      {{{"text", "a"}, {"anzahl", 1.5}, {"volltext", true}, {"praefixe", Json::array()}},
       "Das Argument „anzahl“ von „cmd“ muss eine ganze Zahl sein."},
      {{{"text", "a"}, {"anzahl", 1}, {"volltext", "ja"}, {"praefixe", Json::array()}},
       "Das Argument „volltext“ von „cmd“ muss wahr oder falsch sein."},
      {{{"text", "a"}, {"anzahl", 1}, {"volltext", false}, {"praefixe", {"a", 2}}},
       "Das Argument „praefixe“ von „cmd“ muss eine Liste von Texten sein."},
  };
  // Each case breaks a single rule, so the message it gets shows which check fires.
  for (const auto& c : cases) {
    auto r = map_arguments("cmd", params, c.args);
    ASSERT_FALSE(r.ok()) << c.args;
    EXPECT_EQ(r.error().message, c.message);
  }
}

class LocalCommands : public ::testing::Test {
 protected:
  MemoryFileSystem fs;
  RecordingOpener opener;
  std::ostringstream log;
  // The HOME given here decides the download folder that datei_ablegen writes into.
  DateiAblegen datei_ablegen{fs, env_of({{"HOME", "/home/eva"}}), opener, log};
  tam::TestWorld folder;
  tam::Tam tam{folder.world()};
  CommandTable table = make_local_commands(datei_ablegen, tam);
};

TEST_F(LocalCommands, HoldsTheWholeTable) {
  std::vector<std::string> expected = {
      "tam_schleuse",     "tam_ordner_suchen", "tam_ordner_setzen",     "tam_rechner_lesen", "tam_stand",
      "tam_index_bauen",  "tam_baum",          "tam_zuletzt_geaendert", "tam_suchen",        "tam_datei_lesen",
      "tam_binaer_lesen", "tam_datei_oeffnen", "tam_herunterladen",     "datei_ablegen",     "tam_ordnerlagen",
      "tam_verteilung",   "tam_shops",         "tam_register",          "tam_aufgaben"};
  // The expected order is the order in which make_local_commands adds the commands, since names()
  // lists them as added.
  EXPECT_EQ(table.names(), expected);
  auto r = table.call("tam_verteilung", Json::object());
  ASSERT_FALSE(r.ok());
  // A handler's own error reaches the caller unchanged through call().
  EXPECT_EQ(r.error().message, "Noch nicht verfügbar.");
}

TEST_F(LocalCommands, FolderCommandsTakeTheirArguments) {
  std::string root = folder.tam_folder("TAM");
  folder.tmp.file("TAM/40-SHOPS/laden/rechnung.md", "Rechnung 7");
  folder.open_gate(root);
  auto set = table.call("tam_ordner_setzen", {{"eingabe", root + "/40-SHOPS/laden"}});
  ASSERT_TRUE(set.ok()) << set.error().message;
  // A path inside the folder still answers the folder root that tam_folder returned.
  EXPECT_EQ(*set, Json(root));
  EXPECT_EQ(table.call("tam_schleuse", Json::object())->front(), Json(true));
  EXPECT_EQ(*table.call("tam_index_bauen", Json::object()), Json(nullptr));
  EXPECT_EQ((*table.call("tam_stand", Json::object())).begin().key(), "zustand");  // the variant's name leads
  EXPECT_EQ(table.call("tam_baum", {{"unter", "40-SHOPS/laden"}})->size(), 1u);
  EXPECT_EQ(table.call("tam_baum", Json::object())->size(), 3u);  // a missing `unter` is the top level
  // 1.0 arrives as a float and still passes the integer check.
  EXPECT_EQ(table.call("tam_zuletzt_geaendert", {{"anzahl", 1.0}})->size(), 1u);
  auto hits = table.call("tam_suchen", {{"text", "rechnung"}, {"volltext", true}});
  ASSERT_TRUE(hits.ok());
  EXPECT_EQ((*hits)[0]["vorher"], "");
  // The missing boolean is caught by map_arguments before the handler runs.
  EXPECT_EQ(table.call("tam_suchen", {{"text", "ab"}}).error().message,
            "Für „tam_suchen“ fehlt das Argument „volltext“.");
  // This message comes from the handler itself, since " " is a valid text for the argument check.
  EXPECT_EQ(table.call("tam_ordner_setzen", {{"eingabe", " "}}).error().message, "Es wurde kein Pfad eingegeben.");
}

TEST_F(LocalCommands, RefusesNamesOutsideTheTable) {
  // Lookup is exact, with no case folding and no trimming, and the empty name is unknown as well.
  for (const char* name : {"tam_loeschen", "", "DATEI_ABLEGEN", "datei_ablegen "}) {
    auto r = table.call(name, Json::object());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "Unbekannter Befehl: „" + std::string(name) + "“.");
  }
}

TEST_F(LocalCommands, DateiAblegenTakesCamelCaseArguments) {
  // The camelCase key inhaltBase64 reaches the handler as inhalt_base64, and the file lands in
  // Downloads under the test home.
  auto r = table.call("datei_ablegen", {{"name", "bericht.csv"}, {"inhaltBase64", "YTtiCg=="}});
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(*r, Json("/home/eva/Downloads/bericht.csv"));
  EXPECT_EQ(fs.files["/home/eva/Downloads/bericht.csv"], "a;b\n");
  auto missing = table.call("datei_ablegen", {{"name", "x"}});
  EXPECT_EQ(missing.error().message, "Für „datei_ablegen“ fehlt das Argument „inhaltBase64“.");
}

}  // namespace
}  // namespace velkor::desktop
