// Saving the company and area tabs of the settings: the area's display columns and the
// company's columns in one transaction, all or nothing.
#pragma once

#include "platform/rpc/registry.h"

namespace velkor::core {

void register_company_settings(rpc::Registry& registry);

}  // namespace velkor::core
