// Keys of stored files: a table of what passes and why the rest is refused. Anything
// that passes can only name a file below the bucket's folder.
#include "platform/storage/object_key.h"

#include <gtest/gtest.h>

#include "common/document_store.h"

namespace velkor::storage {
namespace {

const std::string kArea = "0b6f3c1e-9a1d-4c55-8f00-2a7d1b9e4c11";

TEST(ObjectKey, AcceptsWhatTheDocumentStoreMakes) {
  std::string made = storage_key(kArea, "1a2b3c4d-0000-4000-8000-000000000000", "Müller & Söhne – Angebot (2).pdf");
  auto key = parse_object_key(made);
  ASSERT_TRUE(key.ok()) << key.error().message;
  EXPECT_EQ(key->area_id, kArea);
  EXPECT_EQ(key->name, "1a2b3c4d-Muller___Sohne___Angebot__2_.pdf");
  // The longest name the document store makes still fits.
  EXPECT_TRUE(parse_object_key(storage_key(kArea, "1a2b3c4d", std::string(300, 'x'))).ok());
  EXPECT_TRUE(parse_object_key(kArea + "/unterordner/datei.txt").ok());
}

TEST(ObjectKey, RefusesPathTricks) {
  struct Case {
    std::string key;
    std::string why;
  };
  const std::vector<Case> cases = {
      {"", "leer"},
      {"../" + kArea + "/x", "„..“"},
      {kArea + "/../etc/passwd", "„..“"},
      {kArea + "/./x", "„..“"},
      {kArea + "/..", "„..“"},
      {"/" + kArea + "/x", "beginnen"},
      {kArea + "/x/", "enden"},
      {kArea + "//x", "„//“"},
      {kArea + "/a\\b", "umgekehrten Schrägstrich"},
      {kArea + std::string("/a\0b", 4), "Steuerzeichen"},
      {kArea + "/a\nb", "Steuerzeichen"},
      {kArea + "/%2e%2e/x", "erlaubt sind nur"},  // still encoded: never decoded twice
      {kArea + "/ä.pdf", "erlaubt sind nur"},
      {kArea + "/a b", "erlaubt sind nur"},
      {kArea, "Bereichs-ID und „/“"},
      {"nicht-eine-uuid/x", "Bereichs-ID sein"},
      {kArea + "/" + std::string(110, 'a'), "länger als 146"},
  };
  for (const Case& c : cases) {
    auto key = parse_object_key(c.key);
    ASSERT_FALSE(key.ok()) << c.key;
    EXPECT_EQ(key.error().code, "invalid_key");
    EXPECT_NE(key.error().message.find(c.why), std::string::npos) << c.key << ": " << key.error().message;
  }
}

}  // namespace
}  // namespace velkor::storage
