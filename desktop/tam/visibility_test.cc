/*
 * Checks visible, ending_of and the two walk filters against a shared case file, and checks the
 * Unicode behaviour of lower directly.
 */
#include "tam/visibility.h"

#include <gtest/gtest.h>

#include "common/case_file.h"

namespace velkor::tam {
namespace {

TEST(Visibility, ListAndReadByKey) {
  // The rules under test come from the case file, not from the built-in set, so each expected
  // result matches those rules.
  auto cases = velkor::testing::load_cases("desktop/tam/cases/visibility.json");
  VisibilityRules rules{cases["rules"]["credential_keys"].get<std::vector<std::string>>(),
                        cases["rules"]["hidden_folder"].get<std::string>()};
  for (const auto& c : cases["keys"]) {
    std::string key = c["key"];
    EXPECT_EQ(visible(rules, key, Mode::kAnzeigen), c["listed"].get<bool>()) << key;
    EXPECT_EQ(visible(rules, key, Mode::kLesen), c["readable"].get<bool>()) << key;
  }
}

// With empty rules, every allowed text ending is readable and a PDF is not.
TEST(Visibility, EveryTextEndingIsReadable) {
  for (const char* e : {"md",   "markdown", "txt", "csv", "liquid", "json", "mjs", "js",  "css", "html", "yml",
                        "yaml", "toml",     "sql", "ts",  "tsx",    "jsx",  "sh",  "ps1", "xml", "svg"})
    EXPECT_TRUE(visible({}, std::string("a/b.") + e, Mode::kLesen)) << e;
  EXPECT_FALSE(visible({}, "a/b.pdf", Mode::kLesen));
}

TEST(Visibility, EndingsAndWalkFilters) {
  auto cases = velkor::testing::load_cases("desktop/tam/cases/visibility.json");
  for (const auto& c : cases["endings"]) EXPECT_EQ(ending_of(c[0].get<std::string>()), c[1].get<std::string>()) << c[0];
  for (const auto& n : cases["junk"]) EXPECT_TRUE(junk_name(n.get<std::string>())) << n;
  for (const auto& n : cases["not_junk"]) EXPECT_FALSE(junk_name(n.get<std::string>())) << n;
  for (const auto& n : cases["skipped_directories"]) EXPECT_TRUE(skipped_directory(n.get<std::string>())) << n;
  for (const auto& n : cases["entered_directories"]) EXPECT_FALSE(skipped_directory(n.get<std::string>())) << n;
}

TEST(Visibility, LowerCaseIsFullUnicode) {
  // In the root locale a word-final Σ lowers to ς, while the other sigmas lower to σ.
  EXPECT_EQ(lower("ÄRGER ΣΟΦΟΣ"), "ärger σοφος");  // final sigma
  // "İ" becomes "i" followed by a combining dot, so the output is longer than the input.
  EXPECT_EQ(lower("İ"), "i\xCC\x87");              // one character becomes two
  // The invalid byte 0xFF turns into U+FFFD (EF BF BD) before folding, and "B" still lowers.
  EXPECT_EQ(lower("a\xFF"
                  "B"),
            "a\xEF\xBF\xBD"
            "b");
}

}  // namespace
}  // namespace velkor::tam
