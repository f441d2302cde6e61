/*
 * Checks allocate_largest_remainder on a table of cases: leftover placement, exact decimal
 * weights, ignored weights, minimums, and zero, negative and empty input. After each case it
 * checks that the shares add back up to the total. Two further tests cover extreme int64 inputs
 * and set the negative-total rule against fair_split from money.
 */
#include "common/decimal/allocation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "common/money.h"

namespace velkor::decimal {
namespace {

TEST(Allocation, LargestRemainderCases) {
  struct Case {
    const char* about;
    int64_t total;
    std::vector<double> weights;
    int64_t minimum;
    std::vector<int64_t> shares;
  } cases[] = {
      {"equal weights, leftover to the first", 100, {1, 1, 1}, 0, {34, 33, 33}},
      {"largest fraction wins", 100, {1, 2, 3}, 0, {17, 33, 50}},
      {"ties in input order", 10, {1, 1, 1, 1}, 0, {3, 3, 2, 2}},
      {"decimal weights are exact", 60, {0.1, 0.2, 0.3}, 0, {10, 20, 30}},
      {"all-zero weights split equally", 7, {0, 0, 0}, 0, {3, 2, 2}},
      {"non-positive and non-finite weights count 0", 10, {-1, NAN, INFINITY, 2}, 0, {0, 0, 0, 10}},
      {"minimum first, rest by weight", 100, {1, 3}, 20, {35, 65}},
      {"total below the minima", 10, {5, 1, 1}, 4, {4, 3, 3}},
      {"zero total", 0, {1, 2}, 5, {0, 0}},
      {"negative total: magnitude allocated, shares negated", -100, {1, 1, 1}, 0, {-34, -33, -33}},
      {"negative total with minimum", -10, {5, 1, 1}, 4, {-4, -3, -3}},
      {"no weights", 100, {}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.about);
    const auto shares = allocate_largest_remainder(c.total, c.weights, c.minimum);
    EXPECT_EQ(shares, c.shares);
    // The empty case is skipped, because its sum of 0 differs from the total of 100.
    if (!c.weights.empty()) {
      EXPECT_EQ(std::accumulate(shares.begin(), shares.end(), int64_t{0}), c.total);
    }
  }
}

TEST(Allocation, ExtremeTotalsDoNotOverflow) {
  // The magnitude is 2^63, and 2 × INT64_MAX exceeds it, so the even split applies: 2^62 each,
  // negated. That is -(INT64_MAX / 2) - 1.
  const auto shares = allocate_largest_remainder(INT64_MIN, {1, 1}, INT64_MAX);
  EXPECT_EQ(shares, (std::vector<int64_t>{-(INT64_MAX / 2) - 1, -(INT64_MAX / 2) - 1}));
}

// Price distributions keep the money split, which treats a negative total as 0.
TEST(Allocation, MoneySplitKeepsItsOwnRuleForNegativeTotals) {
  EXPECT_EQ(fair_split(-100, {1, 1, 1}), (std::vector<int64_t>{0, 0, 0}));
  EXPECT_EQ(allocate_largest_remainder(-100, {1, 1, 1}), (std::vector<int64_t>{-34, -33, -33}));
}

}  // namespace
}  // namespace velkor::decimal
