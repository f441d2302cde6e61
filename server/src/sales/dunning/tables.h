// The dunning tables as /rest reaches them: levels company-wide (written with module
// `invoices`), runs and overdue records read-only by area, base rates readable by
// everyone and written only through basiszins_speichern. Mail drafts stay internal
// until the mail composer exists. Pure; thread-safe.
#pragma once

#include <vector>

#include "platform/rest/catalog.h"

namespace velkor::sales::dunning {

std::vector<rest::TableRule> table_rules();

}  // namespace velkor::sales::dunning
