/*
 * Splits a cash payment over a document's tax groups and caps what a cancellation reverses, as
 * pure arithmetic on cents.
 */
#include "books/tax/engine/cash_basis.h"

#include <algorithm>
#include <cstdlib>

#include "common/decimal/allocation.h"
#include "common/decimal/decimal.h"

namespace velkor::books::tax {

std::vector<GroupAmount> spread_payment(int64_t paid, const std::vector<GroupAmount>& groups) {
  std::vector<GroupAmount> out(groups.size());
  if (groups.empty()) return out;
  std::vector<double> weights;
  bool any = false;
  for (const auto& g : groups) {
    const double w = static_cast<double>(std::llabs(g.net + g.tax));
    any = any || w > 0;
    weights.push_back(w);
  }
  if (!any) return out;
  // Shares follow |net+tax|, so a weight never depends on sign. Example: 8625 over 11900 and 5350
  // gives 5950 and 2675, and 5950 × 10000 ÷ 11900 gives 5000 net and 950 tax.
  const std::vector<int64_t> shares = decimal::allocate_largest_remainder(paid, weights);
  for (size_t i = 0; i < groups.size(); ++i) {
    const int64_t gross = groups[i].net + groups[i].tax;
    if (gross == 0) continue;
    // net = share × net ÷ gross, rounded half away from zero; the tax is the rest.
    const decimal::BigInt num = decimal::BigInt(shares[i]) * groups[i].net;
    out[i].net = static_cast<int64_t>(decimal::div_nonzero(num, decimal::BigInt(gross)));
    out[i].tax = shares[i] - out[i].net;
  }
  return out;
}

int64_t cancellation_cash(int64_t cancellation_gross, int64_t received_by_invoice) {
  // Negative receipts count as 0. Example: −11900 with 5000 received gives −5000.
  return -std::min<int64_t>(std::llabs(cancellation_gross), std::max<int64_t>(0, received_by_invoice));
}

}  // namespace velkor::books::tax
