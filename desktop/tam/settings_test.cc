/*
 * Tests for writing and reading the machine settings file: the exact text and field order, that
 * the temporary file disappears after the rename, tolerant reading of broken or mistyped content,
 * and that each failing write step yields its own message. Every test uses a fresh temporary
 * folder and the real POSIX file system.
 */
#include "tam/settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tam/test_folder.h"

namespace velkor::tam {
namespace {

// Reads a whole file as text; a missing file yields an empty string.
std::string read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Settings, WrittenWholeInFieldOrder) {
  TempFolder tmp;
  PosixFolderFs fs;
  std::string dir = tmp.at("daten/de.velkor.desktop");  // created on the way
  // Aggregate order follows the struct: tam_wurzel, gesetzt_am, rechner, fassung.
  MachineSettings s{"/home/eva/Meine Ablage/TAM", 1772366400, "pc1", 1};
  ASSERT_TRUE(write_settings(fs, dir, s).ok());
  EXPECT_EQ(read(dir + "/rechner.json"),
            "{\n  \"tam_wurzel\": \"/home/eva/Meine Ablage/TAM\",\n  \"gesetzt_am\": 1772366400,\n"
            "  \"rechner\": \"pc1\",\n  \"fassung\": 1\n}");
  // After the rename, only rechner.json remains.
  EXPECT_FALSE(std::filesystem::exists(dir + "/rechner.json.neu"));
  EXPECT_EQ(read_settings(fs, dir), s);
}

TEST(Settings, ReadingIsTolerant) {
  TempFolder tmp;
  PosixFolderFs fs;
  struct Case {
    std::string text;
    MachineSettings expected;
  } cases[] = {
      {"", {}},
      {"{kaputt", {}},
      {"[1,2]", {}},
      {R"({"tam_wurzel":"/x","fassung":1})", {"/x", std::nullopt, std::nullopt, 1}},
      {R"({"tam_wurzel":5,"gesetzt_am":"gestern","rechner":null,"fassung":-1})", {}},
      {R"({"fassung":4294967296})", {}},
  };
  // Each case overwrites the same rechner.json, so no case sees leftovers from the one before.
  for (const auto& c : cases) {
    tmp.file("rechner.json", c.text);
    EXPECT_EQ(read_settings(fs, tmp.path()), c.expected) << c.text;
  }
  EXPECT_EQ(read_settings(fs, tmp.at("fehlt")), MachineSettings{});
  EXPECT_EQ(read_settings(fs, std::nullopt), MachineSettings{});
}

TEST(Settings, EachWriteStepHasItsMessage) {
  TempFolder tmp;
  PosixFolderFs fs;
  MachineSettings s{"/x", 1, "pc1", 1};
  struct Case {
    std::string what;
    std::function<std::optional<std::string>()> arrange;  // answers the settings folder
    std::string message;
  } cases[] = {
      {"no folder", [] { return std::nullopt; }, "Kein Ort für die Einstellungen dieses Rechners gefunden."},
      {"a file in the way",
       [&] {
         // A plain file named "datei" sits where a folder is needed, so creating the settings
         // folder below it fails.
         tmp.file("datei", "x");
         return tmp.at("datei/de.velkor.desktop");
       },
       "Die Einstellungen dieses Rechners liessen sich nicht anlegen."},
      {"the temporary file cannot be written",
       [&] {
         // A directory at the temporary file's name makes writing rechner.json.neu fail after the
         // folder exists.
         tmp.dir("a/rechner.json.neu");
         return tmp.at("a");
       },
       "Die Einstellungen liessen sich nicht speichern."},
      {"the rename is refused",
       [&] {
         // rechner.json is a non-empty directory, so renaming the written file over it fails.
         tmp.file("b/rechner.json/drin", "x");
         return tmp.at("b");
       },
       "Die Einstellungen liessen sich nicht übernehmen."},
  };
  for (const auto& c : cases) {
    // arrange runs here, just before the write, so each case's setup takes effect.
    auto written = write_settings(fs, c.arrange(), s);
    ASSERT_FALSE(written.ok()) << c.what;
    EXPECT_EQ(written.error().message, c.message) << c.what;
  }
}

}  // namespace
}  // namespace velkor::tam
