// Largest-remainder allocation of a whole number of units (cents, pieces) over
// weighted shares, used to spread costs over positions. The shares always add up
// to the total. Money splits of price distributions use common/money.h's
// fair_split instead, which treats a negative total as 0. Pure; thread-safe.
#pragma once

#include <cstdint>
#include <vector>

namespace velkor::decimal {

// Allocates `total` over `weights` with at least `minimum` per share (a negative
// minimum counts as 0). No weights give an empty list; a total of 0 gives zeros.
// When minimum × n exceeds the total, everybody gets ⌊total ÷ n⌋ and the remainder
// goes one by one to the first shares. Otherwise share i is
// minimum + weightᵢ ÷ Σweights × (total − n × minimum), weights read as exact
// decimal factors (NaN, ±Infinity and weights ≤ 0 count 0; all-zero weights split
// equally); each share gets the floor and the missing units go one each to the
// largest fractional parts, ties in input order. A negative total is allocated by
// its magnitude and every share negated: -100 over 1, 1, 1 gives -34, -33, -33.
std::vector<int64_t> allocate_largest_remainder(int64_t total, const std::vector<double>& weights, int64_t minimum = 0);

}  // namespace velkor::decimal
