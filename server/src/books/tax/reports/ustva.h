// The VAT pre-return of a period from the stored tax bookings: the Kennzahlen, output
// tax, input tax and the payable amount, the notes to enter by hand and what the
// program does not capture. Thread-safe per session.
#pragma once

#include <string>

#include "books/tax/reports/period_bookings.h"
#include "books/tax/reports/report_args.h"
#include "common/json_fields.h"

namespace velkor::books::tax {

// The answer of report_ustva for one area and period (fields as the procedure answers).
Result<Json> ustva_answer(db::Session& s, const std::string& area, const CompanyRegime& company, const CivilDate& from,
                          const CivilDate& to);

// report_ustva(p_workspace_id, p_from, p_to).
Result<Json> report_ustva(rpc::CallContext& ctx, const Json& args);

}  // namespace velkor::books::tax
