/*
 * Checks how amounts leave and enter Decimal as cents: an exact price × quantity,
 * half-away-from-zero rounding in both signs, and the ±(2^53 − 1) limit with its exact error text.
 * It also checks that doubles are validated on the way in.
 */
#include "common/decimal/cents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/decimal/decimal_text.h"
#include "common/decimal/factor.h"

namespace velkor::decimal {
namespace {

TEST(Cents, PurchasePriceTimesQuantityStaysExact) {
  // 5,152133333 € × 1000 pieces: in binary floating point this drifts; here it is 5152,13 €.
  const Decimal price = *parse_decimal("5,152133333");
  const Decimal total = times(price, *factor_from_double(1000));
  EXPECT_EQ(format_money(total), "5.152,13 €");
  EXPECT_EQ(to_cents(total)->value(), 515213);
}

TEST(Cents, ToCentsRoundsHalfAwayFromZero) {
  struct Case {
    const char* text;
    int64_t cents;
  } cases[] = {{"5,125", 513}, {"-5,125", -513}, {"5,12499999999", 512}, {"0,004", 0}, {"-0,005", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(to_cents(*parse_decimal(c.text))->value(), c.cents);
  }
}

TEST(Cents, ToCentsRefusesAmountsBeyondTheSafeRange) {
  const Decimal largest = from_cents(Cents(kMaxSafeCents));
  EXPECT_EQ(to_cents(largest)->value(), kMaxSafeCents);
  auto over = to_cents(largest + *parse_decimal("0,01"));
  ASSERT_FALSE(over.ok());
  // The message shows the rounded cents that failed, one past the limit.
  EXPECT_EQ(over.error().message, "Betrag ausserhalb des darstellbaren Bereichs: 9007199254740992");
  EXPECT_EQ(to_cents(-largest - *parse_decimal("0,01")).error().code, "amount_out_of_range");
}

TEST(Cents, FromCentsValidatesNumbers) {
  // 123456 cents × 10^9 raw units per cent.
  EXPECT_EQ(from_cents(123456.0)->raw(), BigInt("123456000000000"));
  EXPECT_EQ(from_cents(std::nan("")).error().message, "Kein gültiger Cent-Betrag: NaN");
  EXPECT_EQ(from_cents(-std::numeric_limits<double>::infinity()).error().message,
            "Kein gültiger Cent-Betrag: -Infinity");
  // 1.5 is finite, so it reaches guard_cents and gets the integer error.
  EXPECT_EQ(from_cents(1.5).error().message, "Cent-Beträge müssen ganzzahlig sein, erhalten: 1.5");
  EXPECT_EQ(from_cents(9007199254740992.0).error().message,
            "Cent-Betrag außerhalb des sicheren Integer-Bereichs: 9007199254740992");
}

}  // namespace
}  // namespace velkor::decimal
