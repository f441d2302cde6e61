#include "common/decimal/decimal_text.h"

#include <gtest/gtest.h>

#include "common/money.h"

namespace velkor::decimal {
namespace {

std::optional<std::string> parsed(std::string_view text) {
  auto d = parse_decimal(text);
  if (!d) return std::nullopt;
  return format_decimal(*d, 11);
}

TEST(DecimalText, ParsesGermanInput) {
  struct Case {
    const char* text;
    std::optional<std::string> value;  // with eleven decimals; nullopt = no value
  } cases[] = {
      {"1.234,56", "1.234,56000000000"},
      {"1.234", "1,23400000000"},  // no comma: the point is the decimal mark
      {"1.234,0", "1.234,00000000000"},
      {"5,152133333", "5,15213333300"},
      {"0,123456789019", "0,12345678901"},  // cut after the eleventh decimal, not rounded
      {"-0,5", "-0,50000000000"},
      {" 1 234,5 € ", "1.234,50000000000"},
      {"1\xC2\xA0"
       "234,5",
       "1.234,50000000000"},  // no-break space from a pasted amount
      {",5", "0,50000000000"},
      {"7.", "7,00000000000"},
      {"007", "7,00000000000"},
      {"1,2,3", std::nullopt},
      {"1.2.3", std::nullopt},
      {"--1", std::nullopt},
      {"1-", std::nullopt},
      {"-", std::nullopt},
      {",", std::nullopt},
      {"", std::nullopt},
      {" € ", std::nullopt},
      {"1e5", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parsed(c.text), c.value);
  }
}

// The decimal parser and the money parser of edit fields read a point differently;
// each is used where its field belongs, so both readings must stay as they are.
TEST(DecimalText, DecimalParserAndMoneyParserReadPointsDifferently) {
  struct Case {
    const char* text;
    std::optional<std::string> decimal;
    std::optional<int64_t> cents;
  } cases[] = {
      {"1.234", "1,23400000000", 123400},
      {"1.5", "1,50000000000", 1500},
      {"12,345", "12,34500000000", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parsed(c.text), c.decimal);
    auto cents = parse_cents_nullable(c.text);
    EXPECT_EQ(cents ? std::optional<int64_t>(cents->value()) : std::nullopt, c.cents);
  }
}

TEST(DecimalText, FormatsWithGroupingAndRounding) {
  auto d = [](const char* raw) { return Decimal::from_raw(BigInt(raw)); };
  struct Case {
    Decimal x;
    int places;
    const char* text;
  } cases[] = {
      {d("123456000000000"), 2, "1.234,56"},
      {d("100000000000000000"), 2, "1.000.000,00"},
      {d("999999999999"), 2, "10,00"},  // 9,99999999999 rounds up
      {d("-50000000000"), 2, "-0,50"},
      {d("-400000000"), 2, "0,00"},   // rounds to zero: no sign
      {d("-500000000"), 2, "-0,01"},  // half a cent away from zero
      {d("250000000000"), 0, "3"},
      {d("1"), 11, "0,00000000001"},
      {d("123456789"), 20, "0,00123456789"},  // places clamp to eleven
      {d("0"), 2, "0,00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(format_decimal(c.x, c.places), c.text);
  }
  EXPECT_EQ(format_money(d("515213333300000")), "5.152,13 €");
  EXPECT_EQ(format_decimal_short(d("108500000000")), "1,085");
  EXPECT_EQ(format_decimal_short(d("-700000000000000")), "-7.000");
}

}  // namespace
}  // namespace velkor::decimal
