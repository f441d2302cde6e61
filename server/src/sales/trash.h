// The area's trash: soft-deleted records of every kind on the list below, as far as
// their tables exist in this database, listed newest first and restored one by one.
// Stateless functions; each call runs in the caller's transaction.
#pragma once

#include <string>
#include <vector>

#include "platform/rpc/registry.h"

namespace velkor::sales {

struct TrashKind {
  std::string entity_type;  // "company"
  std::string table;        // "companies"
  std::string module;       // rights module that grants viewing and restoring
  std::vector<std::string> title_columns;     // the first one the table has names the row
  std::vector<std::string> subtitle_columns;  // likewise, optional
};

// The kinds the trash knows, in a fixed order; nullptr for any other type.
const std::vector<TrashKind>& trash_kinds();
const TrashKind* trash_kind(std::string_view entity_type);

// papierkorb(p_workspace_id, p_limit?, p_offset?) → [{entity_type, entity_id, title,
// subtitle, deleted_at}] newest first, one page (at most 1000 rows, default 1000) from
// p_offset on; only kinds whose module the caller may view and whose table exists.
// Records of company-wide tables count when they belong to the area's company.
// Errors: 22023 for a limit outside 1–1000 or a negative offset.
Result<Json> papierkorb(rpc::CallContext& ctx, const Json& args);

// papierkorb_wiederherstellen(p_workspace_id, p_entity_type, p_entity_id) → {title}.
// Errors: P0001 "Unbekannter Papierkorb-Typ: ⟨Typ⟩" for a type off the list, P0001
// when the record is not in this area's trash, 42501 without the edit right.
Result<Json> papierkorb_wiederherstellen(rpc::CallContext& ctx, const Json& args);

}  // namespace velkor::sales
