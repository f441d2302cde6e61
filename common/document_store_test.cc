/*
 * Tests how file names are folded: accents, path separators, reserved characters, non-Latin script
 * and invalid bytes. Also tests the 100-character cut, the storage key layout and the size display
 * at its unit boundaries.
 */
#include "common/document_store.h"

#include <gtest/gtest.h>

namespace velkor {
namespace {

TEST(DocumentStore, SafeFileName) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"Rechnung 2026.pdf", "Rechnung_2026.pdf"},
      {"Müller & Söhne.pdf", "Muller___Sohne.pdf"},
      {"Straße.txt", "Stra_e.txt"},  // ß has no base letter: one "_" per character
      {"Ångström-Été_1.PNG", "Angstrom-Ete_1.PNG"},
      {"../../etc/passwd", ".._.._etc_passwd"},
      {"a\\b:c*?\"<>|", "a_b_c______"},
      {"日本.pdf", "__.pdf"},
      {"e\xCC\x81t\xC3\xA9", "ete"},  // already decomposed and composed forms agree
      {"bad\xFF"
       "byte",
       "bad_byte"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(safe_file_name(c.in), c.out) << c.in;
}

TEST(DocumentStore, SafeFileNameIsCutTo100Characters) {
  EXPECT_EQ(safe_file_name(std::string(150, 'x')).size(), 100u);
  std::string umlauts;
  // Each "ä" decomposes to "a" plus a combining mark that is dropped, so 120 of them give exactly
  // 100 "a".
  for (int i = 0; i < 120; ++i) umlauts += "ä";
  EXPECT_EQ(safe_file_name(umlauts), std::string(100, 'a'));
}

TEST(DocumentStore, StorageKeyIsAreaUuidPrefixAndSafeName) {
  // The area id is kept whole; only the upload's UUID is cut to its first 8 characters.
  EXPECT_EQ(
      storage_key("7f1c0d2e-aaaa-4bbb-8ccc-000000000001", "0123abcd-ef01-4234-8567-89abcdef0123", "Angebot Nr. 5.pdf"),
      "7f1c0d2e-aaaa-4bbb-8ccc-000000000001/0123abcd-Angebot_Nr._5.pdf");
}

TEST(DocumentStore, FileSizes) {
  EXPECT_EQ(format_file_size(std::nullopt), "—");
  EXPECT_EQ(format_file_size(0), "0 B");
  EXPECT_EQ(format_file_size(1023), "1023 B");
  // 1024 bytes is the first value shown in KB.
  EXPECT_EQ(format_file_size(1024), "1,0 KB");
  EXPECT_EQ(format_file_size(1536), "1,5 KB");
  EXPECT_EQ(format_file_size(5 * 1024 * 1024), "5,0 MB");
  EXPECT_EQ(format_file_size(int64_t{3} * 1024 * 1024 * 1024 / 2), "1,5 GB");
  EXPECT_EQ(format_file_size(int64_t{5000} * 1024 * 1024 * 1024), "5000,0 GB");
}

}  // namespace
}  // namespace velkor
