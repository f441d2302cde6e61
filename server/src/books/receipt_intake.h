// The server function ausgabe-aus-anhang: a stored file (a mail attachment's storage
// key in the area's folder, or a file row of the area) becomes an expense to review,
// with its file row, in one transaction — nothing half made when a step fails. Until
// receipts are read by the server the expense starts empty and the answer says so.
// Thread-safe.
#pragma once

#include "platform/rpc/registry.h"

namespace velkor::books {

// Body {workspace_id, storage_key, name} or {workspace_id, file_id}; answer 200
// {expense_id, file_id, gelesen: false, meldung}; 401 without sign-in, 403 without
// the right to create expenses in the area, 422 for a key or file not in the area.
rpc::FunctionAnswer ausgabe_aus_anhang(rpc::FunctionContext& ctx, const Json& body);

void register_functions(rpc::Registry& registry);

}  // namespace velkor::books
