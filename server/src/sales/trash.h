// The area's trash: soft-deleted records of every kind the subsystems registered
// (rpc::TrashKind), as far as their tables exist in this database, listed newest first
// and restored one by one. Stateless functions; each call runs in the caller's
// transaction.
#pragma once

#include <string>
#include <vector>

#include "platform/rpc/registry.h"

namespace velkor::sales {

// The kinds of the address book and the shared files: companies, contacts, files.
void register_trash_kinds(rpc::Registry& registry);

// papierkorb(p_workspace_id, p_limit?, p_offset?) → [{entity_type, entity_id, title,
// subtitle, deleted_at}] newest first, one page (at most 1000 rows, default 1000) from
// p_offset on; only kinds whose module the caller may view and whose table exists.
// Records of company-wide tables count when they belong to the area's company.
// Errors: 22023 for a limit outside 1–1000 or a negative offset.
Result<Json> papierkorb(rpc::CallContext& ctx, const Json& args, const rpc::Registry& kinds);

// papierkorb_wiederherstellen(p_workspace_id, p_entity_type, p_entity_id) → {title}.
// Errors: P0001 "Unbekannter Papierkorb-Typ: ⟨Typ⟩" for a type nobody registered, P0001
// when the record is not in this area's trash, 42501 without the edit right.
Result<Json> papierkorb_wiederherstellen(rpc::CallContext& ctx, const Json& args, const rpc::Registry& kinds);

}  // namespace velkor::sales
