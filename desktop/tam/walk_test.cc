/*
 * Runs walk on temporary folders to check the filters and counters, the depth limit, unlistable
 * directories through ScriptedFs, and both sides of the entry cap.
 */
#include "tam/walk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "tam/test_folder.h"

namespace velkor::tam {
namespace {

std::map<std::string, const IndexEntry*> by_key(const FolderIndex& index) {
  std::map<std::string, const IndexEntry*> out;
  for (const auto& e : index.entries) out[e.key] = &e;
  return out;
}

TEST(Walk, FiltersAndCounters) {
  TestWorld t;
  // The hidden folder is given in lower case while the disk has "99-Privat", which checks the
  // case-insensitive match.
  t.rules.hidden_folder = "99-privat";
  t.rules.credential_keys = {"10-projekte/app/service.json"};
  std::string root = t.tam_folder("TAM");
  t.tmp.file("TAM/40-SHOPS/laden/preise.csv", "12345");
  t.tmp.file("TAM/40-SHOPS/laden/.DS_Store", "junk");
  t.tmp.file("TAM/40-SHOPS/laden/bild.jpg.crdownload", "junk");
  t.tmp.file("TAM/40-SHOPS/laden/node_modules/paket/index.js", "x");
  t.tmp.file("TAM/10-projekte/app/node_modules/tief/x.js", "x");
  t.tmp.file("TAM/10-projekte/app/service.json", "{}");
  t.tmp.file("TAM/10-projekte/app/.env.local", "GEHEIM=1");
  t.tmp.file("TAM/99-Privat/tagebuch.md", "x");
  t.tmp.file("TAM/10-projekte/Build/ergebnis.txt", "x");  // skipped, any case
  t.tmp.link("/", "TAM/40-SHOPS/anderes-laufwerk");
  t.tmp.link(t.tmp.at("TAM/40-SHOPS/laden/preise.csv"), "TAM/40-SHOPS/verknuepft.csv");
  std::filesystem::last_write_time(t.tmp.at("TAM/40-SHOPS/laden/preise.csv"),
                                   std::filesystem::file_time_type::clock::now());

  std::atomic<uint64_t> progress{99};
  // Junk files, both node_modules trees and Build vanish without a count. service.json and
  // 99-Privat raise gesperrt, and the two links raise verknuepfungen. .env.local is still listed,
  // because reading is decided elsewhere.
  FolderIndex index = walk(t.world(), root, progress);
  auto keys = by_key(index);
  std::vector<std::string> listed;
  for (const auto& [k, e] : keys) listed.push_back(k);
  EXPECT_EQ(listed,
            (std::vector<std::string>{"00-ZENTRALE", "10-projekte", "10-projekte/app", "10-projekte/app/.env.local",
                                      "40-SHOPS", "40-SHOPS/laden", "40-SHOPS/laden/preise.csv", "START-HIER.md"}));
  // Three files: START-HIER.md (8 bytes), preise.csv (5 bytes) and .env.local (8 bytes), which
  // matches the byte sum checked below.
  EXPECT_EQ(index.counters.dateien, 3u);
  EXPECT_EQ(index.counters.ordner, 5u);
  EXPECT_EQ(index.counters.bytes, 8u + 5u + 8u);
  EXPECT_EQ(index.counters.gesperrt, 2u);  // the credential file and the hidden folder
  EXPECT_EQ(index.counters.verknuepfungen, 2u);
  EXPECT_EQ(index.counters.uebersprungen, 0u);
  EXPECT_FALSE(index.gedeckelt);
  // The raw count is START-HIER.md, 00-ZENTRALE, 40-SHOPS, 10-projekte and 99-Privat, 5 in all.
  EXPECT_EQ(index.wurzel_eintraege_damals, 5u);  // raw count: 99-Privat and 10-projekte included
  EXPECT_EQ(progress.load(), index.entries.size());
  EXPECT_EQ(index.wurzel, root);
  EXPECT_EQ(index.gebaut_am, kTestNow);

  const IndexEntry& preise = *keys.at("40-SHOPS/laden/preise.csv");
  EXPECT_EQ(to_json(preise).dump(),
            R"({"schluessel":"40-SHOPS/laden/preise.csv","name":"preise.csv","ordner":false,"bytes":5,"geaendert":)" +
                std::to_string(preise.modified) + R"(,"bereich":"40-SHOPS","endung":"csv"})");
  // The timestamp set just before the walk must come back as a recent time in seconds.
  EXPECT_GT(preise.modified, kTestNow - 86400 * 365 * 10);
  EXPECT_EQ(to_json(*keys.at("START-HIER.md"))["bereich"], "START-HIER.md");
  EXPECT_EQ(to_json(*keys.at("40-SHOPS"))["endung"], "");
}

TEST(Walk, ReadsFourteenLevelsAndNoDeeper) {
  TestWorld t;
  TempFolder tmp;
  std::string rel;
  // Builds e1/e2/…/e15, with tief.md inside e15.
  for (int i = 1; i <= 15; ++i) rel += (i > 1 ? "/" : "") + std::string("e") + std::to_string(i);
  tmp.file(rel + "/tief.md", "x");
  std::atomic<uint64_t> progress;
  FolderIndex index = walk(t.world(), tmp.path(), progress);
  // Each level holds one directory, so the last entry is e14, with 13 slashes in its key.
  ASSERT_EQ(index.entries.size(), 14u);  // e1 … e14; e14 is listed, its content not read
  EXPECT_EQ(std::count(index.entries.back().key.begin(), index.entries.back().key.end(), '/'), 13);
  EXPECT_EQ(index.entries.back().name(), "e14");
}

// Listing zu fails, leaving zu, offen and offen/a.md as the three entries and one skipped
// directory.
TEST(Walk, UnreadableDirectoriesAreCountedAndPassedOver) {
  TestWorld t;
  TempFolder tmp;
  tmp.file("zu/geheim.md", "x");
  tmp.file("offen/a.md", "x");
  ScriptedFs fs;
  fs.unlistable = {tmp.at("zu")};
  World w = t.world();
  w.fs = &fs;
  std::atomic<uint64_t> progress;
  FolderIndex index = walk(w, tmp.path(), progress);
  EXPECT_EQ(index.counters.uebersprungen, 1u);
  EXPECT_EQ(index.entries.size(), 3u);
}

// 100 000 files in one directory: the walk finishes that directory, then stops.
TEST(Walk, StopsAtTheCapAfterFinishingTheDirectory) {
  TestWorld t;
  // Uses /dev/shm for the 100 000 files when it exists, and the default temporary base otherwise.
  TempFolder tmp(std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : nullptr);
  tmp.file("viele/danach/spaeter.md", "x");
  int dir = ::open(tmp.at("viele").c_str(), O_DIRECTORY | O_RDONLY);
  ASSERT_GE(dir, 0);
  for (int i = 0; i < 100000; ++i) {
    std::string name = "f" + std::to_string(i) + ".txt";
    int fd = ::openat(dir, name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  ::close(dir);
  std::atomic<uint64_t> progress;
  // The root gives viele, and viele gives danach plus 100 000 files, which makes 100 002 entries.
  // At the next check the cap is passed, so danach is never read.
  FolderIndex index = walk(t.world(), tmp.path(), progress);
  EXPECT_TRUE(index.gedeckelt);
  EXPECT_EQ(index.counters.dateien, 100000u);
  auto keys = by_key(index);
  EXPECT_TRUE(keys.contains("viele/danach"));
  EXPECT_FALSE(keys.contains("viele/danach/spaeter.md"));
  EXPECT_EQ(index.entries.size(), 100002u);
}

TEST(Walk, CapIsCheckedBeforeEachDirectoryOnly) {
  TestWorld t;
  TempFolder tmp;
  tmp.file("a/1.md");
  tmp.file("a/2.md");
  tmp.file("b/3.md");
  tmp.file("b/4.md");
  std::atomic<uint64_t> progress;
  // Limits of 3 entries and depth 14. After the root and one of a or b are read, 4 entries pass
  // the cap and the other directory is left unread; which one depends on listing order.
  FolderIndex index = walk(t.world(), tmp.path(), progress, {3, 14});
  EXPECT_TRUE(index.gedeckelt);
  EXPECT_EQ(index.entries.size(), 4u);  // a, b, the content of one; the other is never read
}

}  // namespace
}  // namespace velkor::tam
