/*
 * Checks the rounding division in every sign combination and on exact halves. It also checks that
 * Decimal rounds each division to eleven decimals before the next step, round_to with clamped
 * places, and comparison of values far beyond 64 bits.
 */
#include "common/decimal/decimal.h"

#include <gtest/gtest.h>

namespace velkor::decimal {
namespace {

TEST(Decimal, DivRoundsHalfAwayFromZeroInEverySignCombination) {
  struct Case {
    int64_t a, b, q;
  } cases[] = {
      {7, 2, 4},  {-7, 2, -4}, {7, -2, -4}, {-7, -2, 4},  // exact halves go away from zero
      {5, 3, 2},  {-5, 3, -2}, {4, 3, 1},   {-4, 3, -1},  // below and above the half
      {0, -5, 0}, {1, 3, 0},   {3, 2, 2},   {-1, 2, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " / " + std::to_string(c.b));
    auto q = div(BigInt(c.a), BigInt(c.b));
    ASSERT_TRUE(q.ok());
    EXPECT_EQ(*q, BigInt(c.q));
  }
  auto zero = div(BigInt(1), BigInt(0));
  ASSERT_FALSE(zero.ok());
  EXPECT_EQ(zero.error().message, "Division durch null");
}

TEST(Decimal, DivisionRoundsToElevenDecimalsBeforeTheNextStep) {
  const Decimal ten = Decimal::from_integer(10), three = Decimal::from_integer(3);
  const Decimal third = divide(ten, three).value();
  EXPECT_EQ(third.raw(), BigInt("333333333333"));                   // 3,33333333333
  EXPECT_EQ(multiply(third, three).raw(), BigInt("999999999999"));  // 9,99999999999, not 10
  // -2 ÷ 3 is -0,666…; the twelfth digit rounds the eleventh up to 7.
  EXPECT_EQ(divide(Decimal::from_integer(-2), three)->raw(), BigInt("-66666666667"));
  EXPECT_EQ(divide(ten, Decimal()).error().code, "division_by_zero");
}

TEST(Decimal, RoundsToPlacesHalfAwayFromZero) {
  const Decimal two_and_a_half = Decimal::from_raw(BigInt("250000000000"));
  EXPECT_EQ(round_to(two_and_a_half, 0), Decimal::from_integer(3));
  EXPECT_EQ(round_to(-two_and_a_half, 0), Decimal::from_integer(-3));
  // Raw 123456789012 is 1,23456789012; two places round it to 1,23.
  EXPECT_EQ(round_to(Decimal::from_raw(BigInt("123456789012")), 2).raw(), BigInt("123000000000"));
  // Places above 11 clamp to 11, leaving the value unchanged.
  EXPECT_EQ(round_to(Decimal::from_raw(BigInt("123456789012")), 40).raw(), BigInt("123456789012"));
}

TEST(Decimal, ComparesExactlyBeyondSixtyFourBits) {
  const Decimal big = Decimal::from_raw(BigInt("100000000000000000000000000000"));
  EXPECT_LT(big, big + Decimal::from_raw(BigInt(1)));
  EXPECT_GT(-Decimal::from_integer(1), -big);
  EXPECT_EQ(Decimal::from_bool(true), Decimal::from_integer(1));
}

}  // namespace
}  // namespace velkor::decimal
