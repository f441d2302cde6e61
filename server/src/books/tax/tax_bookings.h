// Writing the tax bookings (`steuer_buchungen`) inside the caller's write transaction:
// the document's finalisation or cancellation and the expense's confirmation or
// reversal call these, so a booking and its tax reading commit together. Each call
// replaces the rows of its source, which makes the rebuild for a new rules version the
// same code as the incremental path. No rights are checked here. Thread-safe per session.
#pragma once

#include <string>

#include "common/clock.h"
#include "common/result.h"
#include "platform/db/database.h"

namespace velkor::books::tax {

// The rows of a finalised invoice, credit note (sign reversed) or cancellation, one
// per tax group. Other kinds and drafts write nothing and are not an error.
Status record_document(db::Session& s, const Clock& clock, const std::string& document_id);

// The row of a confirmed expense or counter-entry. Unconfirmed rows write nothing.
Status record_expense(db::Session& s, const Clock& clock, const std::string& expense_id);

// Rebuilds every row under the current rules, keeping each source's stored regime
// (Kleinunternehmer or not on its date). Returns the number of sources read.
Result<int64_t> rebuild_all(db::Session& s, const Clock& clock);

}  // namespace velkor::books::tax
