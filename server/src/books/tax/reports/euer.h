// The cash-basis profit statement (EÜR, § 11 EStG) of a year: income when paid (net,
// gross for a Kleinunternehmer), expenses when paid times their deductible share,
// by line of the Anlage EÜR and by month, so that the year equals the sum of its
// months. Thread-safe per session.
#pragma once

#include "platform/rpc/registry.h"

namespace velkor::books::tax {

// report_euer(p_workspace_id, p_year).
Result<Json> report_euer(rpc::CallContext& ctx, const Json& args);

}  // namespace velkor::books::tax
