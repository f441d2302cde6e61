/*
 * Runs iban_problem over a shared case file of valid IBANs and invalid ones paired with their
 * exact German message, then checks the compacted form.
 */
#include "common/iban.h"

#include <gtest/gtest.h>

#include "common/case_file.h"

namespace velkor {
namespace {

TEST(Iban, SharedCases) {
  const auto cases = testing::load_cases("common/cases/iban.json");
  for (const auto& valid : cases["valid"]) EXPECT_EQ(iban_problem(valid.get<std::string>()), "") << valid;
  for (const auto& c : cases["invalid"])
    EXPECT_EQ(iban_problem(c["iban"].get<std::string>()), c["problem"].get<std::string>()) << c["iban"];
}

TEST(Iban, CompactFormIsUpperCaseWithoutBlanks) {
  // Spaces and tabs anywhere, including the ends, are dropped.
  EXPECT_EQ(compact_iban(" de89 3704\t0044 0532 0130 00 "), "DE89370400440532013000");
}

}  // namespace
}  // namespace velkor
