/*
 * Tests the profile rules: key derivation against a case file shared under common/cases, the
 * built-in kind check on derived keys, the numbering pattern fallback and the necessity mapping,
 * unknown and empty words included.
 */
#include "ai/profile_rules.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/json_fields.h"
#include "common/source_dir.h"

namespace velkor::ai {
namespace {

TEST(ProfileRules, KeysFromLabelsFollowTheSharedCases) {
  // The case file is read from the source tree at run time, located through source_dir.
  std::ifstream in(std::string(testing::source_dir()) + "/common/cases/derive_key.json");
  std::stringstream text;
  text << in.rdbuf();
  Json cases = Json::parse(text.str());
  // An empty case list would let the loop below pass without checking anything.
  ASSERT_FALSE(cases["cases"].empty());
  for (const auto& c : cases["cases"]) EXPECT_EQ(derive_key(c["label"].get<std::string>()), c["key"]) << c["label"];
}

TEST(ProfileRules, BuiltInKindsPatternsAndNecessity) {
  EXPECT_FALSE(is_builtin_kind(derive_key("Rechnung")));  // "rechnung" is an own type
  EXPECT_TRUE(is_builtin_kind(derive_key("Invoice")));
  struct Case {
    const char* pattern;
    const char* key;
    const char* result;
  };
  // Rejected patterns fall back to the key's first two letters, so "pruefprotokoll" yields "PR"
  // rather than the proposed "PP"; an empty pattern fails both searches, and "x3d" keeps its digit
  // as "X3".
  const Case cases[] = {
      {"PP-{YYYY}-{NNNN}", "pruefprotokoll", "PP-{YYYY}-{NNNN}"},
      {"AB{YY}/{NNNNN}", "aufmass", "AB{YY}/{NNNNN}"},
      {"PP-{YYYY}-{NN}", "pruefprotokoll", "PR-{YYYY}-{NNNN}"},      // two-letter counter
      {"PP-{NNNN}", "pruefprotokoll", "PR-{YYYY}-{NNNN}"},           // no year: refused
      {"PP-{YYYY}-{NNNNNN}", "pruefprotokoll", "PR-{YYYY}-{NNNN}"},  // six N are no counter
      {"", "x3d", "X3-{YYYY}-{NNNN}"},
  };
  for (const auto& c : cases) EXPECT_EQ(number_pattern_or_fallback(c.pattern, c.key), c.result) << c.pattern;
  EXPECT_EQ(necessity("muss"), "must");
  EXPECT_EQ(necessity("sollte"), "should");
  EXPECT_EQ(necessity("koennte"), "could");
  EXPECT_EQ(necessity("vielleicht"), "must");
  EXPECT_EQ(necessity(""), "must");
}

}  // namespace
}  // namespace velkor::ai
