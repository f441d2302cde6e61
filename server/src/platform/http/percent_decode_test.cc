/*
 * Table tests check that well-formed input is decoded once, with '+' and NUL kept as bytes, and
 * that each broken escape yields bad_percent_escape with the sequence shown in the message.
 */
#include "platform/http/percent_decode.h"

#include <gtest/gtest.h>

namespace velkor::http {
namespace {

TEST(PercentDecode, DecodesEscapesAndKeepsEverythingElse) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"a%20b", "a b"},
      {"%41%42%43", "ABC"},
      {"%c3%bc%C3%9F", "\xC3\xBC\xC3\x9F"},  // üß, both hex cases
      {"a+b", "a+b"},                        // '+' is no space here
      {"%2B", "+"},
      {"%2F..%2f", "/../"},
      {"100%25", "100%"},
      {"%2525", "%25"},  // decoded once, not twice
      {"%00", std::string(1, '\0')},
      {"eq.M%C3%BCller,in.(1,2)", "eq.M\xC3\xBCller,in.(1,2)"},
  };
  for (const auto& c : cases) {
    auto decoded = percent_decode(c.in);
    // ASSERT stops the loop at the first case that fails to decode, naming its input.
    ASSERT_TRUE(decoded.ok()) << c.in;
    EXPECT_EQ(decoded.value(), c.out) << c.in;
  }
}

// The message shows up to three bytes from the failing '%': "%%41" fails at the first '%' because
// the second is no hex digit, so "%%4" is shown.
TEST(PercentDecode, RejectsBrokenEscapes) {
  struct Case {
    std::string in, shown;
  } cases[] = {
      {"%", "„%“"},     {"abc%", "„%“"},   {"%4", "„%4“"},   {"%zz", "„%zz“"},
      {"%4g", "„%4g“"}, {"%%41", "„%%4“"}, {"ok%2", "„%2“"}, {"%-1", "„%-1“"},
  };
  for (const auto& c : cases) {
    auto decoded = percent_decode(c.in);
    ASSERT_FALSE(decoded.ok()) << c.in;
    EXPECT_EQ(decoded.error().code, "bad_percent_escape");
    EXPECT_EQ(decoded.error().message, "Ungültige Prozent-Kodierung " + c.shown + ".") << c.in;
  }
}

}  // namespace
}  // namespace velkor::http
