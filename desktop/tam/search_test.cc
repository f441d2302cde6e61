/*
 * Tests for the search functions and for key resolution. They check how the needle is normalised,
 * how text is split into lines, and how a line match cuts its context from the line's own
 * spelling. They check that the whole-text search agrees with the line-by-line rule, and that
 * full-text search reads only readable text files, judges links by their target and stops at 200
 * hits. They also check that resolve_key refuses keys leading out of the root. The FullTextTest
 * fixture writes real files below a temporary TAM folder and builds the matching index entries by
 * hand, without a walk.
 */
#include "tam/search.h"

#include <gtest/gtest.h>

#include "tam/test_folder.h"

namespace velkor::tam {
namespace {

TEST(Search, Needle) {
  // Fewer than two characters after trimming gives no needle, so a one-letter search never runs.
  EXPECT_EQ(needle_of("a"), std::nullopt);
  EXPECT_EQ(needle_of(" a "), std::nullopt);
  EXPECT_EQ(needle_of("\xC2\xA0\xC3\xA4\xE2\x80\x83"), std::nullopt);  // one letter between Unicode spaces
  EXPECT_EQ(needle_of("ab"), "ab");
  EXPECT_EQ(needle_of("  RechNUNG\t"), "rechnung");
  // Lower-casing is Unicode, not ASCII only, and the two-character limit counts characters: "ÄÖ"
  // is two characters in four bytes.
  EXPECT_EQ(needle_of("ÄÖ"), "äö");
}

TEST(Search, Lines) {
  EXPECT_EQ(split_lines("a\r\nb\n\nc"), (std::vector<std::string_view>{"a", "b", "", "c"}));
  EXPECT_EQ(split_lines("a\n"), (std::vector<std::string_view>{"a"}));
  // Only a '\r' directly before a '\n' is dropped; a trailing lone '\r' stays part of the line.
  EXPECT_EQ(split_lines("a\r"), (std::vector<std::string_view>{"a\r"}));  // only a '\r' before '\n' goes
  // Empty text yields no lines at all, not one empty line.
  EXPECT_TRUE(split_lines("").empty());
}

TEST(Search, MatchInTheLinesOwnSpelling) {
  struct Case {
    std::string line, needle;
    // None means the line must not match; otherwise the three parts are compared against the hit's
    // fields.
    std::optional<std::array<std::string, 3>> hit;  // vorher, treffer, nachher
  } cases[] = {
      {"RECHNUNG 2026", "rechnung", std::array<std::string, 3>{"", "RECHNUNG", " 2026"}},
      {"Die Rechnung und noch eine Rechnung", "rechnung",
       std::array<std::string, 3>{"Die ", "Rechnung", " und noch eine Rechnung"}},
      {"Größe: ÜBERGRÖSSE", "übergrösse", std::array<std::string, 3>{"Größe: ", "ÜBERGRÖSSE", ""}},
      {"ohne Treffer", "rechnung", std::nullopt},
      // "İ" lower-cases to two characters (3 bytes instead of 2): the match's byte range
      // shifts against the line and its end falls past it, so only "before" is cut.
      {"İstanbul Büro", "büro", std::array<std::string, 3>{"İstanbul B", "", ""}},
  };
  for (const auto& c : cases) {
    auto hit = match_line(c.line, c.needle);
    ASSERT_EQ(hit.has_value(), c.hit.has_value()) << c.line;
    // The ASSERT above has already proved that hit and expectation agree on presence, so skipping
    // here only passes over the expected misses.
    if (!hit) continue;
    EXPECT_EQ(hit->vorher, (*c.hit)[0]) << c.line;
    EXPECT_EQ(hit->treffer, (*c.hit)[1]) << c.line;
    EXPECT_EQ(hit->nachher, (*c.hit)[2]) << c.line;
  }
}

TEST(Search, ContextCountsCharactersNotBytes) {
  std::string before, after;
  for (int i = 0; i < 70; ++i) before += "ä";
  for (int i = 0; i < 100; ++i) after += "€";
  auto hit = match_line(before + "Treffer" + after, "treffer");
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->vorher, before.substr(10 * 2));  // the last 60 of 70 two-byte letters
  // 100 three-byte characters follow the match; keeping 90 of them means the first 270 bytes.
  EXPECT_EQ(hit->nachher, after.substr(0, 90 * 3));
}

// The whole-text search must find what the line-by-line rule finds, line for line.
TEST(Search, WholeTextAgreesWithLineByLine) {
  // Mixed line ends, empty lines and case changes that alter the length make the two paths
  // disagree if offsets are mapped wrongly. With needle "b\r", "ab\r\n" yields line "ab" with no
  // match, while "ab\rab" keeps its '\r' and matches.
  const std::string texts[] = {
      "RECHNUNG 2026\r\nzweite rechnung, noch eine Rechnung\n\nre\nchnung\nrechnun",
      "İİİ rechnung İ\nΣΟΦΟΣ\nσοφος ΣΟΦΟΣ\nsofos",
      "ab\r\nab\rab\nxab",
      "\n\n\nab\n",
      "ǅab ǅAB ß ẞab\nKELVIN \xE2\x84\xAA\xE2\x84\xAA ab",
  };
  // A needle holding '\n', such as "ος\nσο", can never be inside one line, so the whole-text
  // search must not find it across a line end either.
  const std::string needles[] = {"rechnung", "ab", "σοφος", "ος\nσο", "b\r", "i\xCC\x87 re", "kk", "ss", "ßa"};
  for (const auto& text : texts) {
    for (const auto& needle : needles) {
      std::vector<std::pair<uint64_t, SearchHit>> expected, got;
      uint64_t number = 0;
      for (std::string_view line : split_lines(text)) {
        ++number;
        if (auto hit = match_line(line, needle)) expected.emplace_back(number, *hit);
      }
      // Answering true never stops the search, so every hit is collected for comparison.
      search_text(text, needle, [&](uint64_t n, SearchHit h) {
        got.emplace_back(n, h);
        return true;
      });
      // Sizes are asserted first so the loop below indexes both vectors in range.
      ASSERT_EQ(got.size(), expected.size()) << text << " / " << needle;
      for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].first, expected[i].first) << text << " / " << needle;
        EXPECT_EQ(got[i].second, expected[i].second) << text << " / " << needle;
      }
    }
  }
}

class FullTextTest : public ::testing::Test {
 public:
  TestWorld t;
  std::string root = t.tam_folder("TAM");
  std::vector<IndexEntry> entries;

  // Writes the file below TAM/ and appends an index entry for it, so files can be searched without
  // running a walk.
  void add(const std::string& key, const std::string& content) {
    t.tmp.file("TAM/" + key, content);
    IndexEntry e;
    e.key = key;
    e.bytes = content.size();
    // name_at is the offset of the name after the last '/': for "40-SHOPS/notiz.md" it is 9, and
    // for a key without '/' it is 0.
    e.name_at = static_cast<uint32_t>(key.rfind('/') == std::string::npos ? 0 : key.rfind('/') + 1);
    entries.push_back(e);
  }
  std::vector<std::string> hit_keys(std::string_view needle) {
    std::vector<std::string> out;
    for (const auto& h : full_text_search(t.world(), root, entries, needle)) out.push_back(h.schluessel);
    return out;
  }
};

TEST_F(FullTextTest, ReadsOnlyReadableTextFiles) {
  add("40-SHOPS/notiz.md", "Erste Zeile\r\nZweite mit Rechnung\nRechnung nochmal\n");
  add("40-SHOPS/daten.json", "rechnung");        // not one of the four text endings
  add("40-SHOPS/.env.local", "rechnung");        // listed, never searched
  add("00-ZENTRALE/schleuse/x.md", "rechnung");  // the gate's folder
  // The ".txt" ending qualifies, but 600 KiB exceeds the 512 KiB limit, so the file is skipped
  // even though it contains the needle.
  add("40-SHOPS/gross.txt", std::string(600 * 1024, 'x') + "rechnung");
  auto hits = full_text_search(t.world(), root, entries, "rechnung");
  // Only the two lines of notiz.md may match; each other file is excluded for its own reason.
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(to_json(hits[0]).dump(),
            R"({"schluessel":"40-SHOPS/notiz.md","name":"notiz.md","bereich":"40-SHOPS","zeile":2,)"
            R"("vorher":"Zweite mit ","treffer":"Rechnung","nachher":""})");
  EXPECT_EQ(hits[1].zeile, 3u);
}

TEST_F(FullTextTest, ALinkInTheFolderIsJudgedByWhereItLeads) {
  add("40-SHOPS/.env", "rechnung=geheim");
  // Swapped in after the walk: the key looks harmless, its target is not.
  t.tmp.link(t.tmp.at("TAM/40-SHOPS/.env"), "TAM/40-SHOPS/harmlos.md");
  IndexEntry e;
  e.key = "40-SHOPS/harmlos.md";
  // 9 is the length of "40-SHOPS/", so the name is "harmlos.md".
  e.name_at = 9;
  entries.push_back(e);
  TempFolder outside;
  outside.file("fremd.md", "rechnung");
  // This link leaves the root entirely, so its canonical path has no key below the root.
  t.tmp.link(outside.at("fremd.md"), "TAM/40-SHOPS/fremd.md");
  e.key = "40-SHOPS/fremd.md";
  entries.push_back(e);
  // Neither link is read: one leads to an unreadable file, the other out of the folder.
  EXPECT_TRUE(hit_keys("rechnung").empty());
}

TEST_F(FullTextTest, MultiByteTextAndInvalidBytes) {
  // The first line matches "GRÜNSTR" in upper case. The second line holds invalid bytes before
  // "grünstraße" and must still match.
  add("40-SHOPS/kunden.csv", "Müller;GRÜNSTRASSE 5\nKaputt \xFF\xFE grünstraße;x\n");
  auto hits = full_text_search(t.world(), root, entries, "grünstr");
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].treffer, "GRÜNSTR");
  EXPECT_EQ(hits[0].vorher, "Müller;");
  EXPECT_EQ(hits[1].vorher, "Kaputt \xEF\xBF\xBD\xEF\xBF\xBD ");
  // The needle ends at "grünstr", so the rest of "grünstraße" plus ";x" is the after-context.
  EXPECT_EQ(hits[1].nachher, "aße;x");
}

TEST_F(FullTextTest, StopsAtTwoHundredHits) {
  std::string many;
  // Each file has 150 matching lines, so a.md gives 150 hits and b.md only the first 50 before the
  // 200 cap.
  for (int i = 0; i < 150; ++i) many += "treffer\n";
  add("a.md", many);
  add("b.md", many);
  auto hits = full_text_search(t.world(), root, entries, "treffer");
  ASSERT_EQ(hits.size(), 200u);
  EXPECT_EQ(hits.back().schluessel, "b.md");
  EXPECT_EQ(hits.back().zeile, 50u);
}

TEST(ResolveKey, RefusesWhatLeavesTheFolder) {
  TestWorld t;
  std::string root = t.tam_folder("TAM");
  t.tmp.file("TAM/40-SHOPS/a.md", "x");
  t.tmp.file("TAM-alt/b.md", "x");
  // The target lies in a sibling folder whose name starts with the root's name. A plain
  // string-prefix test of the canonical path would accept it, but it must be refused.
  t.tmp.link("../../TAM-alt/b.md", "TAM/40-SHOPS/b.md");
  PosixFolderFs fs;
  struct Case {
    std::string key;
    std::string expected;  // the key re-derived, or the message
  } cases[] = {
      {"40-SHOPS/a.md", "40-SHOPS/a.md"},
      {"40-SHOPS/./a.md", "40-SHOPS/a.md"},
      {"40-SHOPS//a.md", "40-SHOPS/a.md"},
      {"40-SHOPS/fehlt.md", "Diese Datei gibt es nicht."},
      {"40-SHOPS/b.md", "Diese Datei liegt nicht im TAM-Ordner."},
      {"../TAM-alt/b.md", "Diese Datei liegt nicht im TAM-Ordner."},
      {"/etc/passwd", "Diese Datei liegt nicht im TAM-Ordner."},
      {"40-SHOPS\\a.md", "Diese Datei liegt nicht im TAM-Ordner."},
      {"C:a.md", "Diese Datei liegt nicht im TAM-Ordner."},
      {std::string("a\0b", 3), "Diese Datei liegt nicht im TAM-Ordner."},
      {"", "Diese Datei liegt nicht im TAM-Ordner."},
  };
  for (const auto& c : cases) {
    auto r = resolve_key(fs, root, c.key);
    // Compares the re-derived key on success and the message on failure, so each case states one
    // expected string.
    EXPECT_EQ(r.ok() ? r->key : r.error().message, c.expected) << c.key;
  }
}

}  // namespace
}  // namespace velkor::tam
