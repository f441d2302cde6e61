// The life of an expense after review: confirmation fixes it in its area's hash chain,
// a counter-entry cancels it with a new confirmed row, and the chain check recomputes
// every link. Plain functions over the caller's write transaction; the callers check
// rights. Thread-safe per session.
#pragma once

#include <string>

#include "common/clock.h"
#include "common/json_fields.h"
#include "platform/db/database.h"

namespace velkor::books {

// Confirms an unconfirmed expense: the numbers must fit (plausibility at the rate of
// its category on its date), a §13b or §1a row's supplier VAT id must be well formed,
// and the row joins the chain under the locked head. Returns the confirmed row.
// Errors "P0001": already confirmed, in the trash, without amount, numbers that do
// not fit, a malformed VAT id (the VAT check's text).
Result<Json> confirm_expense(db::Session& s, const Clock& clock, const std::string& expense_id);

// A confirmed row with inverted amounts, dated today, reverses_id set, confirmed and
// chained at once; the reversed row stays as it is. Returns the new row. Errors
// "P0001": not confirmed, itself a counter-entry, already reversed.
Result<Json> reverse_expense(db::Session& s, const Clock& clock, const std::string& expense_id,
                             const std::optional<std::string>& reason);

// Recomputes the area's expense chain in its order: {intakt, geprueft, ausgaben,
// bruch: null | {expense_id, label, code, message}}.
Result<Json> check_expense_chain(db::Session& s, const std::string& area);

}  // namespace velkor::books
