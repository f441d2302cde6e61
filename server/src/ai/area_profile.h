// bereich_profil_anwenden(p_workspace_id, p_profil, p_variante): writes a proposed
// profile into a new area. The profile is checked against the profile schema again;
// each step runs in a savepoint, so a failing write skips only its item, and the
// answer names what was done and every skipped item with its reason.
#pragma once

#include "platform/rpc/registry.h"

namespace velkor::ai {

void register_area_profile(rpc::Registry& registry);

}  // namespace velkor::ai
