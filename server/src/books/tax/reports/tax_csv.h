// The CSV files of the tax reports, written on the server with the report CSV writer:
// the compact and the full UStVA, the EÜR and the ZM upload file. Thread-safe per call.
#pragma once

#include "platform/rpc/registry.h"

namespace velkor::books::tax {

// Server function steuer-csv: {p_bericht, and the parameters of the procedure the file
// lists}: "ustva_kompakt" and "ustva" (p_workspace_id, p_from, p_to), "euer"
// (p_workspace_id, p_year), "13b", "ig_erwerb", "vorsteuer" (p_workspace_id, p_von,
// p_bis), "zm", "zm_fehlend" (p_workspace, p_von, p_bis), "oss" (p_workspace, p_jahr,
// p_quartal) → the file. Errors as JSON {error} with status 400, 403 or 500.
rpc::FunctionAnswer steuer_csv(rpc::FunctionContext& ctx, const Json& body);

}  // namespace velkor::books::tax
