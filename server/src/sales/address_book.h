// The address book's procedures and write rules. Firms and persons are written through
// /rest; what must happen in one step lives here: finding a firm by its name (or making
// it), removing a firm together with its links to persons, and bringing it back.
// Stateless functions; each call runs in the caller's transaction.
#pragma once

#include "platform/rest/catalog.h"
#include "platform/rpc/registry.h"

namespace velkor::sales {

// firma_zu_name(p_workspace_id, p_name) → {id, name, neu}: the live firm of the area's
// address book whose name equals the trimmed text ignoring case (no pattern: `%`, `_`
// and `\` are plain letters), else a new firm with that name. Errors: 22023 for an
// empty name, 42501 without the crm right (create, when a firm must be made).
Result<Json> firma_zu_name(rpc::CallContext& ctx, const Json& args);

// firma_entfernen(p_workspace_id, p_id) → {geloeste_kontakte}: detaches every person
// from the firm (remembering it on the person) and puts the firm in the trash, in one
// transaction. Errors: 42501 without the crm delete right, P0001 for an unknown firm.
Result<Json> firma_entfernen(rpc::CallContext& ctx, const Json& args);

// Takes a firm out of the trash and links again the persons its removal detached
// (those not linked elsewhere meanwhile). Rights are the caller's to check.
Status restore_company(db::Session& session, const std::string& company_id, const std::string& now);

// Write rules: a person links only firms of the same address book; a firm leaves and
// returns to the trash only through the procedures.
Status check_contact_write(const rest::WriteCheck& w);
Status check_company_write(const rest::WriteCheck& w);

}  // namespace velkor::sales
