/*
 * Tests answer_check against one sample schema: fence removal, a table of answers that must pass
 * or fail with code schema_invalid, readable and unreadable schemas, and what strict_subset drops
 * and when it still reports strict.
 */
#include "ai/answer_check.h"

#include <gtest/gtest.h>

namespace velkor::ai {
namespace {

// The schema has two required members and is closed to extras, with "anzahl" optional; that
// optional member is what makes strict_subset report non-strict below.
const Json kSchema = Json::parse(R"({
  "type": "object", "additionalProperties": false, "required": ["betrag", "posten"],
  "properties": {
    "betrag": {"type": "number", "minimum": 0, "maximum": 100000},
    "anzahl": {"type": "integer"},
    "posten": {"type": "array", "items": {"type": "string", "minLength": 1}}
  }})");

TEST(AnswerCheck, FenceIsRemoved) {
  EXPECT_EQ(strip_fence("```json\n{\"a\": 1}\n```"), "{\"a\": 1}");
  // Whitespace around the fence is trimmed as well as whitespace inside it.
  EXPECT_EQ(strip_fence("  ```\n[1]\n```  "), "[1]");
  EXPECT_EQ(strip_fence("{\"a\": 1}"), "{\"a\": 1}");
}

TEST(AnswerCheck, ValidAndInvalidAnswers) {
  struct Case {
    const char* text;
    bool valid;
  };
  // Each row pairs a text with whether check_answer must accept it. The failures cover number
  // range, the schema's range and length, missing and extra members, wrong type, cut JSON and
  // plain prose.
  const Case cases[] = {
      {R"({"betrag": 12.5, "posten": ["A"]})", true},
      {"```json\n{\"betrag\": 0, \"posten\": []}\n```", true},
      {R"({"betrag": 3.3E3333, "posten": []})", false},                       // grammar-constrained models write this
      {R"({"betrag": 1, "anzahl": 9007199254740993, "posten": []})", false},  // past 2^53 − 1
      {R"({"betrag": 1, "anzahl": -9007199254740991, "posten": []})", true},
      {R"({"betrag": 100001, "posten": []})", false},  // the schema's own range
      {R"({"betrag": -1, "posten": []})", false},
      {R"({"betrag": 1, "posten": [""]})", false},
      {R"({"betrag": 1})", false},                           // required member missing
      {R"({"betrag": 1, "posten": [], "mehr": 1})", false},  // no further properties
      {R"({"betrag": "12", "posten": []})", false},
      {R"({"betrag": 1, "posten": [)", false},  // cut JSON
      {"Hier ist die Antwort: 12 Euro", false},
  };
  for (const auto& c : cases) {
    auto r = check_answer(c.text, kSchema);
    // On failure, the error message is printed with the text, to show which rule fired.
    EXPECT_EQ(r.ok(), c.valid) << c.text << (r ? "" : " → " + r.error().message);
    if (!r) {
      EXPECT_EQ(r.error().code, "schema_invalid");
    }
  }
}

TEST(AnswerCheck, SchemaMustBeReadable) {
  EXPECT_TRUE(check_schema(kSchema));
  EXPECT_FALSE(check_schema(Json::array()));
  // An object whose "type" is a number makes valijson throw, so check_schema fails.
  EXPECT_FALSE(check_schema(Json::parse(R"({"type": 5})")));
}

TEST(AnswerCheck, StrictSubsetDropsRangesAndSaysWhenStrictFits) {
  auto s = strict_subset(kSchema);
  EXPECT_FALSE(s.schema["properties"]["betrag"].contains("minimum"));
  EXPECT_FALSE(s.schema["properties"]["posten"]["items"].contains("minLength"));
  EXPECT_FALSE(s.strict);  // "anzahl" is optional
  // This schema is fully closed and every member is required, so strict holds while "pattern" is
  // still dropped.
  Json closed = Json::parse(
      R"({"type":"object","additionalProperties":false,"required":["a"],"properties":{"a":{"type":"string","pattern":"x"}}})");
  auto c = strict_subset(closed);
  EXPECT_TRUE(c.strict);
  EXPECT_FALSE(c.schema["properties"]["a"].contains("pattern"));
}

}  // namespace
}  // namespace velkor::ai
