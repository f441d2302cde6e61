// The life of a document inside one write transaction: recalculating a draft,
// finalising it (number, frozen recipient and issuer, hash chain), cancelling a
// finalised one and converting a quote. These functions apply the rules but check no
// rights: the procedures (procedures.h) and the recurring-invoice job call them after
// their own checks. Each needs the session of the caller's transaction.
#pragma once

#include <optional>
#include <string>

#include "common/clock.h"
#include "sales/documents/engine/readiness.h"
#include "sales/documents/engine/totals.h"
#include "sales/documents/rows.h"

namespace velkor::sales::documents {

// Rewrites line nets, totals, tax groups and legal notes of a draft. Errors: "42501"
// for a finalised document; the engine's calculation errors as "P0001".
Result<engine::DocumentTotals> recalculate(db::Session& s, const Clock& clock, const DocumentRow& d,
                                           const AreaContext& area);

// The readiness of a document with figures as finalisation would compute them, plus
// what the e-invoice of a tax document needs.
Result<engine::Readiness> readiness(db::Session& s, const DocumentRow& d, const AreaContext& area);

// Finalises a draft: recalculates, refuses when not ready ("P0001" with the problems),
// issues the next number of its range (the range row locked until commit), freezes
// recipient, issuer and due date, and links it into the area's hash chain.
struct FinalizeOptions {
  std::optional<Json> recipient;  // freeze this recipient instead of the contact's data
  std::optional<Json> issuer;     // freeze this issuer instead of the current letterhead
  bool check_ready = true;
};
Result<DocumentRow> finalize(db::Session& s, const Clock& clock, const std::string& document_id,
                             const FinalizeOptions& options = {});

// Makes the cancellation of a finalised document: a finalised document of kind
// `cancellation` with the negated lines, and marks the original cancelled. Errors
// "P0001" for drafts and documents already cancelled, and for cancellations.
Result<DocumentRow> cancel(db::Session& s, const Clock& clock, const std::string& document_id);

// A new invoice draft with the quote's lines and the relation `converted_from`.
// Errors "P0001" for a document that is no quote or already has an invoice.
Result<std::string> quote_to_invoice(db::Session& s, const Clock& clock, const std::string& quote_id);

}  // namespace velkor::sales::documents
