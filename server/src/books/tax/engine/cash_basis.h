// Cash basis: the part of a document that counts in a period is what was paid in it,
// spread over the document's tax groups by the largest remainder, each group's share
// split into net and tax at the group's own ratio. A cancellation counts at most what
// its invoice had received by the cancellation's date. Pure; thread-safe.
#pragma once

#include <cstdint>
#include <vector>

namespace velkor::books::tax {

struct GroupAmount {
  int64_t net = 0;
  int64_t tax = 0;
};

// `paid` gross cents spread over the groups (weights = their gross); the parts add up
// to `paid` exactly. Groups of gross 0 get nothing; no groups give an empty list.
std::vector<GroupAmount> spread_payment(int64_t paid, const std::vector<GroupAmount>& groups);

// The amount a cancellation reverses on a cash basis: −min(|its gross|, received),
// where received is what the cancelled invoice had been paid by then (never < 0).
int64_t cancellation_cash(int64_t cancellation_gross, int64_t received_by_invoice);

}  // namespace velkor::books::tax
