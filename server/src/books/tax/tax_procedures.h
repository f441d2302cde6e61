// The tax reports as procedures and files: report_ustva, report_euer, the
// Kleinunternehmer status, the estimates, the cross-border details and the CSV
// functions (steuer-csv), plus the rules of the row views. Register once at start.
#pragma once

#include <vector>

#include "platform/rest/catalog.h"
#include "platform/rpc/registry.h"

namespace velkor::books::tax {

std::vector<rest::TableRule> table_rules();
void register_procedures(rpc::Registry& registry);

}  // namespace velkor::books::tax
