/*
 * Tests the download-saving command against an in-memory file system and a recording opener. It
 * covers cleaned and numbered names, which types get opened, the user-dirs download folder, and
 * each failure message with no file left behind. On a real disk it checks that a planted link is
 * neither followed nor replaced.
 */
#include "commands/datei_ablegen.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "commands/memory_file_system.h"
#include "commands/test_support.h"
#include "common/encoding.h"

namespace velkor::desktop {
namespace {

class DateiAblegenTest : public ::testing::Test {
 public:
  MemoryFileSystem fs;
  RecordingOpener opener;
  std::ostringstream log;
  EnvLookup env = env_of({{"HOME", "/home/eva"}});

  // A fresh command is built for each call but shares fs, env and opener, so repeated saves see
  // each other's files. The bytes are encoded here, so each test gives plain content.
  Result<std::string> save(std::string_view name, std::string_view bytes) {
    DateiAblegen command(fs, env, opener, log);
    return command.run(name, base64_encode(bytes));
  }
};

TEST_F(DateiAblegenTest, SavesUnderTheCleanedNameAndOpensDocuments) {
  auto path = save("../x:y?.txt", "hallo");
  ASSERT_TRUE(path.ok()) << path.error().message;
  EXPECT_EQ(*path, "/home/eva/Downloads/x_y_.txt");
  EXPECT_EQ(fs.files[*path], "hallo");
  // The recording opener stores each opened file with a "file:" prefix.
  EXPECT_EQ(opener.opened, std::vector<std::string>{"file:/home/eva/Downloads/x_y_.txt"});

  // A second save under the same cleaned name gets " (2)" inserted before the ending.
  EXPECT_EQ(*save("x_y_.txt", "zwei"), "/home/eva/Downloads/x_y_ (2).txt");
  EXPECT_EQ(fs.files["/home/eva/Downloads/x_y_.txt"], "hallo");  // never replaced
  // A name of only dots cleans down to nothing and becomes "beleg", and empty content is still
  // saved.
  EXPECT_EQ(*save("...", ""), "/home/eva/Downloads/beleg");
}

TEST_F(DateiAblegenTest, OpensOnlyDocumentTypes) {
  for (const char* name : {"a.PDF", "b.xml", "c.csv", "d.ics", "e.zip", "f.png", "g.jpeg", "h.webp", "i.gif", "j.md"})
    ASSERT_TRUE(save(name, "x").ok());
  EXPECT_EQ(opener.opened.size(), 10u);
  opener.opened.clear();
  // x.pdf.sh stays closed because only the last ending decides.
  for (const char* name : {"start.sh", "velkor.desktop", "setup.exe", "bashrc", "seite.html", "x.pdf.sh"})
    ASSERT_TRUE(save(name, "x").ok());
  EXPECT_TRUE(opener.opened.empty());
}

TEST_F(DateiAblegenTest, AFileThatCannotBeOpenedIsStillSaved) {
  opener.refuse = "kein Programm für PDF";
  auto path = save("r.pdf", "%PDF");
  ASSERT_TRUE(path.ok());
  EXPECT_EQ(log.str(), "Datei gespeichert, liess sich aber nicht oeffnen: kein Programm für PDF\n");
}

TEST_F(DateiAblegenTest, UsesTheDownloadFolderOfTheUserDirs) {
  fs.directories.insert("/home/eva/.config");
  fs.files["/home/eva/.config/user-dirs.dirs"] = "XDG_DOWNLOAD_DIR=\"$HOME/Heruntergeladen\"\n";
  // $HOME in the user-dirs entry is replaced by the home from the environment.
  EXPECT_EQ(*save("a.bin", "x"), "/home/eva/Heruntergeladen/a.bin");
}

TEST_F(DateiAblegenTest, Failures) {
  struct Case {
    std::string what;
    std::function<void(DateiAblegenTest&)> arrange;
    std::string content_base64;
    std::string message;
  } cases[] = {
      {"invalid character", [](auto&) {}, "aGFsbG8*",
       "Die Datei kam beschädigt an: ungültiges Zeichen „*“ an Stelle 8"},
      {"bad length", [](auto&) {}, "aGFsbG8", "Die Datei kam beschädigt an: Länge 7 ist kein Vielfaches von 4"},
      {"line break", [](auto&) {}, "aGFs\nbG8=", "Die Datei kam beschädigt an: ungültiges Zeichen Byte 10 an Stelle 5"},
      {"no home", [](auto& t) { t.env = env_of({}); }, "eA==", "Kein Download-Ordner gefunden: HOME ist nicht gesetzt"},
      {"read-only", [](auto& t) { t.fs.read_only = true; },
       "eA==", "Download-Ordner nicht anlegbar: Read-only file system"},
      {"disk full", [](auto& t) { t.fs.disk_full = true; },
       "eA==", "Speichern fehlgeschlagen: No space left on device"},
  };
  // fs and env are reset for each case, so one case's arrange step cannot leak into the next.
  for (auto& c : cases) {
    fs = MemoryFileSystem();
    env = env_of({{"HOME", "/home/eva"}});
    c.arrange(*this);
    DateiAblegen command(fs, env, opener, log);
    auto r = command.run("a.txt", c.content_base64);
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error().message, c.message) << c.what;
    // No case leaves a file behind, the disk-full one included.
    EXPECT_TRUE(fs.files.empty()) << c.what;
  }
}

// On a real disk: a link lying in wait under the target name is neither followed nor
// replaced, and nothing lands outside the download folder.
TEST(DateiAblegenOnDisk, NeverWritesThroughALink) {
  namespace fsys = std::filesystem;
  // The process id keeps concurrent test runs from sharing the folder.
  fsys::path root = fsys::temp_directory_path() / ("velkor-ablegen-" + std::to_string(::getpid()));
  fsys::remove_all(root);
  fsys::create_directories(root / "home/Downloads");
  fsys::create_directories(root / "draussen");
  // The link dangles: its target does not exist, so writing through it would create a file outside
  // the download folder.
  fsys::create_symlink(root / "draussen/geheim.txt", root / "home/Downloads/x.txt");

  PosixFileSystem fs;
  RecordingOpener opener;
  std::ostringstream log;
  DateiAblegen command(fs, env_of({{"HOME", (root / "home").string()}}), opener, log);
  // The path part is stripped down to x.txt, and because the link already holds that name, the
  // save takes "x (2).txt".
  auto path = command.run("../../draussen/x.txt", base64_encode("inhalt"));
  ASSERT_TRUE(path.ok()) << path.error().message;
  EXPECT_EQ(*path, (root / "home/Downloads/x (2).txt").string());
  EXPECT_FALSE(fsys::exists(root / "draussen/geheim.txt"));
  std::ifstream in(*path);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "inhalt");

  // A download folder that is a file cannot be created.
  fsys::remove_all(root / "home/Downloads");
  // A regular file now holds the download folder's name, so create_directories reports it as not a
  // directory.
  std::ofstream(root / "home/Downloads") << "kein Ordner";
  auto blocked = command.run("a.txt", base64_encode("x"));
  ASSERT_FALSE(blocked.ok());
  EXPECT_EQ(blocked.error().message, "Download-Ordner nicht anlegbar: Not a directory");
  fsys::remove_all(root);
}

}  // namespace
}  // namespace velkor::desktop
