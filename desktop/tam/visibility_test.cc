#include "tam/visibility.h"

#include <gtest/gtest.h>

namespace velkor::tam {
namespace {

TEST(Visibility, ListAndReadByKey) {
  VisibilityRules rules{{"10-projekte/shop/.secrets/api.json", "10-projekte/app/service-account.json"}, "99-privat"};
  struct Case {
    std::string key;
    bool listed;
    bool readable;
  } cases[] = {
      {"40-SHOPS/laden/notizen.md", true, true},
      {"40-SHOPS/laden/Preise.CSV", true, true},
      {"40-SHOPS/laden/logo.png", true, false},  // not a text ending
      {"40-SHOPS/laden/LIESMICH", true, false},  // no ending
      {"40-SHOPS/laden/punkt.", true, false},    // ends in '.'
      {"40-SHOPS/laden/.env.local", true, false},
      {"40-SHOPS/laden/.ENV", true, false},
      {"40-SHOPS/laden/prod.env", true, false},
      {"40-SHOPS/laden/.env.staging.md", true, false},  // contains ".env."
      {"40-SHOPS/laden/umwelt.md", true, true},         // "env" inside a word is harmless
      {"40-SHOPS/laden/id_rsa", true, false},
      {"40-SHOPS/laden/server.KEY", true, false},
      {"40-SHOPS/laden/backup.json.gpg", true, false},
      {"40-SHOPS/laden/credentials.json", true, false},
      {"40-SHOPS/laden/.token-cache.json", true, false},
      {"00-ZENTRALE/schleuse", true, false},
      {"00-ZENTRALE/Schleuse/sitzungen/pc1-eva.json", true, false},
      {"00-ZENTRALE/schleusen-plan.md", true, true},  // a neighbour, not the gate's folder
      {"10-Projekte/Shop/.secrets/API.json", false, false},
      {"10-projekte/shop/.secrets/api.json.md", true, true},
      {"99-Privat", false, false},
      {"99-privat/tagebuch.md", false, false},
      {"98-privat/tagebuch.md", true, true},
      {"20-texte/\xE2\x84\xAA"
       "ey.pem",
       true, false},  // KELVIN SIGN lower-cases to 'k'
      {"20-texte/Notiz.\xE2\x84\xAA"
       "EY",
       true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(visible(rules, c.key, Mode::kAnzeigen), c.listed) << c.key;
    EXPECT_EQ(visible(rules, c.key, Mode::kLesen), c.readable) << c.key;
  }
}

TEST(Visibility, EveryTextEndingIsReadable) {
  for (const char* e : {"md",   "markdown", "txt", "csv", "liquid", "json", "mjs", "js",  "css", "html", "yml",
                        "yaml", "toml",     "sql", "ts",  "tsx",    "jsx",  "sh",  "ps1", "xml", "svg"})
    EXPECT_TRUE(visible({}, std::string("a/b.") + e, Mode::kLesen)) << e;
  EXPECT_FALSE(visible({}, "a/b.pdf", Mode::kLesen));
}

TEST(Visibility, Endings) {
  struct Case {
    std::string name, ending;
  } cases[] = {{"Bericht.PDF", "pdf"}, {".gitignore", "gitignore"}, {"archiv.tar.GZ", "gz"}, {"README", ""},
               {"punkt.", ""},         {"Ärger.TXT", "txt"},        {"x.ÄÖÜ", "äöü"}};
  for (const auto& c : cases) EXPECT_EQ(ending_of(c.name), c.ending) << c.name;
}

TEST(Visibility, WalkFilters) {
  for (const char* n : {".DS_Store", "desktop.ini", "Thumbs.db", "Icon\r", "bild.jpg.crdownload", "db.sqlite-wal",
                        "x.TMP", "seite-download", "mem.shm"})
    EXPECT_TRUE(junk_name(n)) << n;
  for (const char* n : {"Icon", "tmp", "wal", "notizen.md", "download.md", "x.tmpl"}) EXPECT_FALSE(junk_name(n)) << n;
  for (const char* n : {"node_modules", "Node_Modules", ".git", "$recycle.bin", "System Volume Information", "TARGET"})
    EXPECT_TRUE(skipped_directory(n)) << n;
  for (const char* n : {"node_modules2", "builds", "git"}) EXPECT_FALSE(skipped_directory(n)) << n;
}

TEST(Visibility, LowerCaseIsFullUnicode) {
  EXPECT_EQ(lower("ÄRGER ΣΟΦΟΣ"), "ärger σοφος");  // final sigma
  EXPECT_EQ(lower("İ"), "i\xCC\x87");              // one character becomes two
  EXPECT_EQ(lower("a\xFF"
                  "B"),
            "a\xEF\xBF\xBD"
            "b");
}

}  // namespace
}  // namespace velkor::tam
