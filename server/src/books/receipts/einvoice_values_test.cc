/*
 * Table tests for the conversions: each case pairs a text with the expected cents, ISO date or
 * nothing. The streamed text names any failing case.
 */
#include "books/receipts/einvoice_values.h"

#include <gtest/gtest.h>

namespace velkor::books::receipts {
namespace {

// "1.234,56" shows that thousands separators are refused. The 20-digit case exceeds the 15-digit
// limit on the whole part.
TEST(EInvoiceValues, AmountsToCents) {
  const struct {
    const char* text;
    std::optional<int64_t> cents;
  } cases[] = {
      {"12.345", 1235}, {"0,005", 1},      {"-0,005", -1},  {"1 234,50", 123450}, {"12", 1200},
      {"12.3", 1230},   {"-10.50", -1050}, {" 7.00 ", 700}, {"0.004", 0},         {"1.234,56", {}},
      {"12a", {}},      {"", {}},          {"-", {}},       {"1e3", {}},          {"99999999999999999999", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(amount_cents(c.text), c.cents) << c.text;
}

TEST(EInvoiceValues, ExactDecimalsKeepWhatCentsLose) {
  EXPECT_EQ(exact_decimal("12,3456"), "12.3456");
  EXPECT_EQ(exact_decimal("0012.500"), "12.5");
  EXPECT_EQ(exact_decimal("-0.000"), "0");
  EXPECT_EQ(exact_decimal("x"), "");
}

// 20240229 shows that a leap day passes. Month 13, 30 February, dotted dates and seven digits do
// not.
TEST(EInvoiceValues, OnlyDaysThatExist) {
  const struct {
    const char* text;
    std::optional<std::string> iso;
  } cases[] = {
      {"20260315", "2026-03-15"},
      {"2026-03-15", "2026-03-15"},
      {"2026-03-15T10:00:00Z", "2026-03-15"},
      {"20261340", {}},
      {"2026-02-30", {}},
      {"20240229", "2024-02-29"},
      {"15.03.2026", {}},
      {"2026315", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(date_value(c.text), c.iso) << c.text;
}

TEST(EInvoiceValues, NumbersAndTexts) {
  EXPECT_EQ(number_value("19,5"), 19.5);
  EXPECT_EQ(number_value(" 7 "), 7.0);
  EXPECT_FALSE(number_value("7 %"));
  EXPECT_EQ(cents_text(-5), "-0.05");
  EXPECT_EQ(cents_text(123450), "1234.50");
  EXPECT_EQ(rate_text(16.0), "16");
  EXPECT_EQ(rate_text(5.5), "5.5");
}

}  // namespace
}  // namespace velkor::books::receipts
