#include "common/json_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace velkor {
namespace {

std::string arrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonDepth, CountsOnlyStructureOutsideStrings) {
  struct Case {
    std::string text;
    int depth;
  } cases[] = {
      {"1", 0},
      {"{}", 1},
      {R"({"a":[1,{"b":[]}]})", 4},
      {R"(["[[[[", "{{{{"])", 1},      // brackets inside strings
      {R"(["\"[[[", "\\", [2]])", 2},  // an escaped quote does not end the string; \\ does not escape
      {"]]]][[", 2},                   // malformed: counting never goes below zero
      {arrays(64), 64},
  };
  for (const auto& c : cases) EXPECT_EQ(json_depth(c.text), c.depth) << c.text;
  // The count stops soon after the limit instead of walking a huge input to its end.
  EXPECT_EQ(json_depth(arrays(100'000), 64), 65);
}

TEST(ReadJson, RefusesNestingBeyondTheLimitWithAGermanMessage) {
  EXPECT_TRUE(read_json(arrays(64)).ok());
  auto deep = read_json(arrays(65));
  ASSERT_FALSE(deep.ok());
  EXPECT_EQ(deep.error().code, "json_too_deep");
  EXPECT_EQ(deep.error().message, "Die Anfrage ist zu tief verschachtelt (höchstens 64 Ebenen).");
  // Hundreds of thousands of levels: refused without recursion, no crash.
  std::string huge;
  for (int i = 0; i < 200'000; ++i) huge += "{\"a\":";
  EXPECT_EQ(read_json(huge).error().code, "json_too_deep");
  EXPECT_TRUE(read_json_or_discarded(huge).is_discarded());
  EXPECT_EQ(read_ordered_json(arrays(70)).error().code, "json_too_deep");
  EXPECT_EQ(read_json("{\"a\": ").error().code, "json_malformed");
  EXPECT_EQ(read_json(arrays(3), 2).error().code, "json_too_deep");
}

}  // namespace
}  // namespace velkor
