// Personal preferences: set_ui_pref merges changed keys into the caller's `ui_prefs`.
#pragma once

#include "platform/rpc/registry.h"

namespace velkor::core {

// set_ui_pref(p_patch): p_patch is an object of changed keys (a null value removes a
// key); answers the whole stored object. Errors: 42501 without a signed-in person,
// 22023 when p_patch is no object.
Result<Json> set_ui_pref(rpc::CallContext& ctx, const Json& args);

}  // namespace velkor::core
