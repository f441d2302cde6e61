// The application core's tables as /rest reaches them (scopes and column rules), and
// its procedures. Registered once at start.
#pragma once

#include <vector>

#include "platform/rest/catalog.h"
#include "platform/rpc/registry.h"

namespace velkor::core {

std::vector<rest::TableRule> table_rules();
void register_procedures(rpc::Registry& registry);

}  // namespace velkor::core
