/*
 * Splits a whole-number total over weights by the largest-remainder method, using BigInt
 * throughout. The public entry point strips the sign. allocate_magnitude then works on the
 * non-negative magnitude, and the shares are negated again on the way out. First,
 * common_scale_weights turns each double weight into an exact decimal integer on one shared scale,
 * so the ratios carry no binary rounding.
 */
#include "common/decimal/allocation.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "common/decimal/factor.h"

namespace velkor::decimal {
namespace {

// Weights as integers over one common power of ten, so that every ratio and every
// remainder below is exact.
std::vector<BigInt> common_scale_weights(const std::vector<double>& weights) {
  std::vector<Factor> factors;
  int scale = 0;
  for (double w : weights) {
    Factor f;
    // Weights that are not finite, not positive, or rejected by factor_from_double stay Factor{}.
    if (std::isfinite(w) && w > 0) f = factor_from_double(w).value_or(Factor{});
    // The largest scale wins, so weights are only ever scaled up: numerator 1 at scale 1 and
    // numerator 25 at scale 2 become 10 and 25.
    scale = std::max(scale, f.scale);
    factors.push_back(std::move(f));
  }
  std::vector<BigInt> out;
  out.reserve(factors.size());
  for (const Factor& f : factors) out.push_back(f.numerator * pow10(scale - f.scale));
  return out;
}

std::vector<BigInt> allocate_magnitude(const BigInt& total, const std::vector<double>& weights, const BigInt& minimum) {
  const size_t count = weights.size();
  const BigInt n = count;
  std::vector<BigInt> shares(count, BigInt(0));
  // A zero total gives zeros, even when a minimum is set.
  if (total.is_zero()) return shares;

  // When the minima cannot all be paid, the weights are ignored and the total is spread evenly. 10
  // over three shares with minimum 4 gives base 3 and left 1, so 4, 3, 3.
  if (minimum > 0 && total < n * minimum) {
    const BigInt base = total / n;
    const BigInt left = total - base * n;
    for (size_t i = 0; i < count; ++i) shares[i] = base + (BigInt(i) < left ? 1 : 0);
    return shares;
  }

  std::vector<BigInt> w = common_scale_weights(weights);
  BigInt sum = std::accumulate(w.begin(), w.end(), BigInt(0));
  // Every weight counted zero, so equal weights take over and the divisor below is not zero.
  if (sum.is_zero()) {
    std::fill(w.begin(), w.end(), BigInt(1));
    sum = n;
  }
  // rest is ≥ 0 here, because the branch above handled total < n × minimum.
  const BigInt rest = total - n * minimum;
  std::vector<BigInt> remainder(count);
  BigInt given = 0;
  for (size_t i = 0; i < count; ++i) {
    BigInt part;
    // Floor division keeps given ≤ total, and the remainders rank which shares lost most. For 100
    // over 1, 2, 3 with sum 6: 16 r4, 33 r2, 50 r0. That gives 99, and the one missing unit goes
    // to the first share: 17, 33, 50.
    divide_qr(BigInt(w[i] * rest), sum, part, remainder[i]);  // all operands ≥ 0: floor
    shares[i] = minimum + part;
    given += shares[i];
  }
  std::vector<size_t> order(count);
  std::iota(order.begin(), order.end(), size_t{0});
  // stable_sort keeps input order among equal remainders, which is where ties are settled in input
  // order: 10 over four equal weights gives 3, 3, 2, 2.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return remainder[a] > remainder[b]; });
  // Fewer than n units are missing, since each floor lost less than one.
  for (size_t k = 0; given < total; ++k, ++given) ++shares[order[k]];
  return shares;
}

}  // namespace

std::vector<int64_t> allocate_largest_remainder(int64_t total, const std::vector<double>& weights, int64_t minimum) {
  if (weights.empty()) return {};
  const bool negative = total < 0;
  // BigInt keeps n × minimum and |INT64_MIN| from overflowing.
  BigInt magnitude = boost::multiprecision::abs(BigInt(total));
  // A negative minimum is treated as 0.
  std::vector<BigInt> shares = allocate_magnitude(magnitude, weights, BigInt(std::max<int64_t>(minimum, 0)));
  std::vector<int64_t> out;
  out.reserve(shares.size());
  // All shares are ≥ 0 and add up to the magnitude, so each fits int64_t once the sign is back;
  // with a single weight that includes -2^63.
  for (const BigInt& s : shares) out.push_back(static_cast<int64_t>(negative ? BigInt(-s) : s));
  return out;
}

}  // namespace velkor::decimal
