// The procedure ausgabe_je_steuersatz: an unconfirmed expense read from an e-invoice
// with several tax rates becomes one `review` expense per pair of category and rate,
// all pointing at the same receipt file. The expense itself takes the first group.
// Thread-safe (one write transaction per call).
#pragma once

#include "platform/rpc/registry.h"

namespace velkor::books::receipts {

// p_expense_id → the expenses of all groups, the given one first. Errors: "P0001"
// for an expense that is unknown, confirmed, or has fewer than two groups; "42501"
// without the right to create and edit expenses in its area.
Result<Json> ausgabe_je_steuersatz(rpc::CallContext& ctx, const Json& args);

}  // namespace velkor::books::receipts
