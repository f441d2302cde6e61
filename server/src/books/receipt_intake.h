// The server function ausgabe-aus-anhang: a stored file (a mail attachment's storage
// key in the area's folder, or a file row of the area) becomes an expense to review,
// read by the same receipt reader as beleg-lesen. The file row is made first; when the
// receipt cannot be read the expense starts empty and the answer says why. Thread-safe.
#pragma once

#include "books/receipts/receipt_function.h"
#include "platform/rpc/registry.h"

namespace velkor::books {

// Body {workspace_id, storage_key, name} or {workspace_id, file_id}; answer 200
// {expense_id, file_id, gelesen, art, hinweise, meldung}; 401 without sign-in, 403
// without the right to create expenses in the area, 422 for a key or file not in the
// area.
rpc::FunctionAnswer ausgabe_aus_anhang(const receipts::ReceiptServices& services, rpc::FunctionContext& ctx,
                                       const Json& body);

// ausgabe-aus-anhang, beleg-lesen and ausgabe_je_steuersatz.
void register_functions(rpc::Registry& registry, const Settings& settings);

}  // namespace velkor::books
