/*
 * Tests name cleaning, the splitting of endings and the search for a free name against an
 * in-memory file system, including truncation on UTF-8 boundaries and the limit at 998.
 */
#include "commands/file_names.h"

#include <gtest/gtest.h>

#include "commands/memory_file_system.h"

namespace velkor::desktop {
namespace {

TEST(CleanFileName, Cases) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"../x:y?.txt", "x_y_.txt"},
      {"...", "beleg"},
      {"", "beleg"},
      {"ordner/", "beleg"},
      {". .", "beleg"},
      {".bashrc", "bashrc"},
      {"C:\\Users\\a\\Rechnung 7.pdf", "Rechnung 7.pdf"},
      {"  Angebot.pdf . ", "Angebot.pdf"},
      {"a\"b*c<d>e|f.txt", "a_b_c_d_e_f.txt"},
      {"zeile\neins\x01\x1f.txt", "zeile_eins__.txt"},
      {"Prüfbericht über Größe.pdf", "Prüfbericht über Größe.pdf"},
  };
  // The cases cover a trailing slash that leaves nothing, a leading dot trimmed from ".bashrc",
  // Windows backslash paths and non-ASCII letters kept as they are.
  for (const auto& c : cases) EXPECT_EQ(clean_file_name(c.in), c.out) << c.in;
}

TEST(CleanFileName, KeepsTheFirst120CharactersWithinTheByteLimit) {
  EXPECT_EQ(clean_file_name(std::string(300, 'a')), std::string(120, 'a'));
  std::string umlauts;
  for (int i = 0; i < 300; ++i) umlauts += "ä";
  EXPECT_EQ(clean_file_name(umlauts).size(), 240u);  // 120 characters of two bytes
  std::string emoji;
  for (int i = 0; i < 300; ++i) emoji += "\U0001F600";
  std::string cut = clean_file_name(emoji);
  EXPECT_EQ(cut.size(), 240u);  // 60 whole characters, never a broken one
  EXPECT_EQ(cut.substr(0, 4), "\U0001F600");
  // Truncation happens before replacing: the 121st character is gone, not replaced.
  EXPECT_EQ(clean_file_name(std::string(119, 'a') + "??"), std::string(119, 'a') + "_");
}

TEST(SplitEnding, Cases) {
  struct Case {
    std::string name, stem, ending;
  } cases[] = {
      {"rechnung.pdf", "rechnung", ".pdf"}, {"archiv.tar.gz", "archiv.tar", ".gz"}, {"README", "README", ""},
      {".bashrc", ".bashrc", ""},           {".config.json", ".config", ".json"},   {"a.", "a", "."},
  };
  // "a." keeps its lone dot as the ending, and ".config.json" splits at its later dot, since only
  // a dot at position 0 is skipped.
  for (const auto& c : cases) {
    NameParts p = split_ending(c.name);
    EXPECT_EQ(p.stem, c.stem) << c.name;
    EXPECT_EQ(p.ending, c.ending) << c.name;
  }
}

class FreeTargetPath : public ::testing::Test {
 protected:
  MemoryFileSystem fs;
  void SetUp() override { fs.directories.insert("/dl"); }
};

TEST_F(FreeTargetPath, NumbersTakenNamesBeforeTheEnding) {
  EXPECT_EQ(*free_target_path(fs, "/dl", "a.pdf"), "/dl/a.pdf");
  fs.files["/dl/a.pdf"] = "";
  fs.directories.insert("/dl/a (2).pdf");  // a directory takes the name as well
  // The folder's trailing slash is not doubled, and the directory at "a (2).pdf" pushes the answer
  // on to "a (3).pdf".
  EXPECT_EQ(*free_target_path(fs, "/dl/", "a.pdf"), "/dl/a (3).pdf");
  fs.files["/dl/.bashrc"] = "";
  // .bashrc has no ending, so the number is appended at the very end.
  EXPECT_EQ(*free_target_path(fs, "/dl", ".bashrc"), "/dl/.bashrc (2)");
}

TEST_F(FreeTargetPath, GivesUpAfter998) {
  fs.files["/dl/x.csv"] = "";
  // With the name and (2) through (997) taken, (998) is the last free candidate; once it is taken
  // too, the search fails.
  for (int n = 2; n <= 997; ++n) fs.files["/dl/x (" + std::to_string(n) + ").csv"] = "";
  EXPECT_EQ(*free_target_path(fs, "/dl", "x.csv"), "/dl/x (998).csv");
  fs.files["/dl/x (998).csv"] = "";
  auto full = free_target_path(fs, "/dl", "x.csv");
  ASSERT_FALSE(full.ok());
  EXPECT_EQ(full.error().message, "Zu viele gleichnamige Dateien im Download-Ordner.");
}

}  // namespace
}  // namespace velkor::desktop
