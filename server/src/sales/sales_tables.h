// The sales tables as /rest reaches them (scopes and column rules) and the sales
// procedures, for the composition root.
#pragma once

#include <vector>

#include "platform/rest/catalog.h"
#include "platform/rpc/registry.h"

namespace velkor::sales {

std::vector<rest::TableRule> table_rules();
void register_procedures(rpc::Registry& registry);

}  // namespace velkor::sales
