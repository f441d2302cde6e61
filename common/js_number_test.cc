/*
 * Compares the formatter with JavaScript's String(x) at the edges of fixed notation (1e21 and
 * 1e-7), the extreme doubles, a sum with a rounding tail, and the special values.
 */
#include "common/js_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velkor {
namespace {

TEST(JsNumber, MatchesJavaScriptToString) {
  // Expected texts as node prints String(x).
  std::pair<double, std::string> cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {1, "1"},
      {-1.5, "-1.5"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {123456789, "123456789"},
      {1e20, "100000000000000000000"},
      {1e21, "1e+21"},
      {1.5e21, "1.5e+21"},
      {0.000001, "0.000001"},
      {1e-7, "1e-7"},
      {1.23e-7, "1.23e-7"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {9007199254740993.0, "9007199254740992"},
      {5.152133333, "5.152133333"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(js_number_to_string(value), text);
  EXPECT_EQ(js_number_to_string(std::nan("")), "NaN");
  EXPECT_EQ(js_number_to_string(-std::numeric_limits<double>::infinity()), "-Infinity");
}

}  // namespace
}  // namespace velkor
