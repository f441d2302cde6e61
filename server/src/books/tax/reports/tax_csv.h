// The CSV files of the tax reports, written on the server with the report CSV writer:
// the compact and the full UStVA, the EÜR and the ZM upload file. Thread-safe per call.
#pragma once

#include "platform/rpc/registry.h"

namespace velkor::books::tax {

// Server function steuer-csv: {p_workspace_id, p_bericht: "ustva_kompakt" | "ustva" |
// "euer" | "zm", p_from/p_to (UStVA, ZM) or p_year (EÜR)} → the file. Errors as JSON
// {error} with status 400 (bad request), 403 (rights) or 500.
rpc::FunctionAnswer steuer_csv(rpc::FunctionContext& ctx, const Json& body);

}  // namespace velkor::books::tax
