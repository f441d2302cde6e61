// What every tax procedure reads first: its period parameters, the caller's right to
// see the figures (view on invoices and on expenses of the area) and the company's
// regime. Thread-safe per call.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/dates.h"
#include "platform/rpc/registry.h"

namespace velkor::books::tax {

// A "YYYY-MM-DD" parameter. Error "22023" naming the parameter.
Result<CivilDate> date_param(const Json& args, const char* name);
// An integer parameter within [low, high]. Error "22023" naming the parameter.
Result<int64_t> int_param(const Json& args, const char* name, int64_t low, int64_t high);
// A list of area ids (p_workspace_ids). Error "22023" when it is no non-empty list of texts.
Result<std::vector<std::string>> areas_param(const Json& args, const char* name);

// "42501" unless the caller may view invoices and expenses of the area.
Status may_read_tax(rpc::CallContext& ctx, const std::string& area);

struct CompanyRegime {
  std::string id;
  std::string name;
  bool small_business = false;
  bool cash_basis = false;  // taxation = actual
  bool oss_active = false;
  std::optional<int64_t> founding_year;
};

// The company of the area. Error "P0001" "Dieser Bereich hat kein Unternehmen.".
Result<CompanyRegime> company_of_area(db::Session& s, const std::string& area);

// "2026-01-31": the last day of the month.
CivilDate month_end(int year, unsigned month);

}  // namespace velkor::books::tax
