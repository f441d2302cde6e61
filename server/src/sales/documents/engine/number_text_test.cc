/*
 * Table tests for parse_number_text and number_text. Each accepted spelling must round-trip to one
 * canonical text. Each refused spelling must fail with "number_invalid" and a message that names
 * the field and quotes the input unchanged.
 */
#include "sales/documents/engine/number_text.h"

#include <gtest/gtest.h>

namespace velkor::sales::documents::engine {
namespace {

TEST(NumberText, ReadsDatabaseSpellingsIntoOneCanonicalForm) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"19", "19"},
      {"19.00", "19"},
      {"+7.5", "7.5"},
      {"-0.250", "-0.25"},
      {"0100", "100"},
      {"-0", "0"},
      {"0.000", "0"},
      {".5", "0.5"},
      {"5.", "5"},
      {"1.0e-05", "0.00001"},
      {"1.5E2", "150"},
      {"2e+3", "2000"},
      {"007", "7"},
      {"0.00000000001", "0.00000000001"},
      {"1.000000000000000", "1"},
      {"123456789012345678901234", "123456789012345678901234"},
  };
  // Each input is parsed and then spelled again. For example, "1.0e-05" moves the point five
  // places left to give "0.00001", and "0.00000000001" keeps all eleven decimals.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    auto v = parse_number_text(c.in, "Wert");
    ASSERT_TRUE(v.ok()) << v.error().message;
    EXPECT_EQ(number_text(*v), c.out);
  }
}

// "0.000000000001" has twelve decimals and sits beside the malformed spellings: a value that fine
// is refused, not rounded.
TEST(NumberText, RefusesWhatIsNoPlainNumber) {
  for (const char* in :
       {"", "-", ".", "1,5", "1.234,5", " 1", "1 ", "1e", "e5", "1e999", "0x10", "NaN", "0.000000000001"}) {
    SCOPED_TRACE(in);
    auto v = parse_number_text(in, "Die Menge");
    ASSERT_FALSE(v.ok());
    EXPECT_EQ(v.error().code, "number_invalid");
    EXPECT_EQ(v.error().message, std::string("Die Menge ist keine gültige Zahl: „") + in + "“");
  }
}

}  // namespace
}  // namespace velkor::sales::documents::engine
