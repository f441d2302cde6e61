// The document procedures (/rest/v1/rpc/…): recalc_document, check_invoice_ready,
// finalize_document, cancel_document, quote_to_invoice and beleg_kette_pruefen. Each
// checks the caller's rights in the document's area (module `invoices`) and runs in
// the procedure's transaction. Errors: "42501" refused rights or a finalised document,
// "P0001" a rule of the document's life, "22023" a missing parameter.
#pragma once

#include <string>

#include "platform/rpc/registry.h"

namespace velkor::sales::documents {

void register_procedures(rpc::Registry& registry);

// Recomputes the hash chain of an area's finalised documents in their order:
// {intakt, geprueft, belege, bruch: null | {document_id, number, code, message}}.
Result<Json> check_area_chain(db::Session& session, const std::string& area);

}  // namespace velkor::sales::documents
