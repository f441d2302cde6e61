// Procedures that create companies. Each runs inside the caller's write transaction.
#pragma once

#include "platform/rpc/registry.h"

namespace velkor::core {

// create_unternehmen(p_name, p_slug, p_branche, p_kind): the company, its first area
// and the caller's owner membership of the whole company; answers the company row.
// Errors: 42501 without a signed-in person, 22023 for an empty name or unknown kind.
Result<Json> create_unternehmen(rpc::CallContext& ctx, const Json& args);

}  // namespace velkor::core
