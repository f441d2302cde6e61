/*
 * Implements the address-book procedures and write checks over the companies and contacts tables.
 * Each procedure first validates its arguments and checks the area's crm right. It then resolves
 * through book_scope where the book lives and queries inside that scope in the caller's session.
 * Removing a firm soft-deletes it and moves each contact's link into detached_from_company_id, and
 * restore_company reverses the removal from that same column, so the two share it as state.
 */
#include "sales/address_book.h"

#include "common/crypto.h"
#include "common/timestamps.h"
#include "platform/kit/args.h"
#include "sales/book_scope.h"

namespace velkor::sales {
namespace {

// Trims only spaces, tabs, CR and LF at both ends: "  Acme \n" becomes "Acme", and a string of
// only whitespace becomes "".
std::string trim(std::string_view s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  size_t b = s.find_last_not_of(" \t\r\n");
  return a == std::string_view::npos ? std::string() : std::string(s.substr(a, b - a + 1));
}

using kit::area_param;
using kit::text_param;

}  // namespace

Result<Json> firma_zu_name(rpc::CallContext& ctx, const Json& args) {
  auto area = area_param(args);
  if (!area) return area.error();
  auto raw = args.find("p_name");
  // A missing or non-string p_name counts as empty and so leads to 22023.
  std::string name = raw != args.end() && raw->is_string() ? trim(raw->get_ref<const std::string&>()) : "";
  if (name.empty()) return make_error("22023", "Bitte einen Firmennamen angeben.");
  // size() counts bytes, so the limit is 300 UTF-8 bytes, not 300 letters.
  if (name.size() > 300) return make_error("22023", "Der Firmenname ist zu lang.");
  if (!ctx.access.area_permits(*area, "crm", rest::Action::View))
    return make_error("42501", "Die Firmen dieses Bereichs darfst du nicht sehen.");
  // scope->column is always one of the two literals that book_scope returns, so the concatenated
  // SQL never holds caller text.
  auto scope = book_scope(ctx.session, *area);
  if (!scope) return scope.error();

  // Equality on folded text: whatever the person typed is compared as text, never
  // read as a pattern.
  auto hit = ctx.session.query("SELECT id, name FROM companies WHERE " + scope->column +
                                   " = ?1 AND deleted_at IS NULL AND velkor_fold(trim(name)) = velkor_fold(?2)"
                                   " ORDER BY created_at LIMIT 1",
                               {scope->id, name});
  if (!hit) return hit.error();
  // The oldest matching live firm wins, and on this path the create right is never checked.
  if (!hit->rows.empty())
    return Json{{"id", text_of(hit->rows[0][0])}, {"name", text_of(hit->rows[0][1])}, {"neu", false}};

  // The create right is required only once it is clear that no firm matches.
  if (!ctx.access.area_permits(*area, "crm", rest::Action::Create))
    return make_error("42501", "Neue Firmen darfst du in diesem Bereich nicht anlegen.");
  std::string id = random_uuid();
  // In a company's book the new firm carries unternehmen_id; workspace_id is always set to the
  // calling area.
  db::Value company = scope->column == "unternehmen_id" ? db::Value(scope->id) : db::Value(nullptr);
  auto ins = ctx.session.query(
      "INSERT INTO companies (id, workspace_id, unternehmen_id, name, created_at) VALUES (?1, ?2, ?3, ?4, ?5)",
      {id, *area, company, name, iso_timestamp(ctx.clock.now())});
  if (!ins) return ins.error();
  return Json{{"id", id}, {"name", name}, {"neu", true}};
}

Result<Json> firma_entfernen(rpc::CallContext& ctx, const Json& args) {
  auto area = area_param(args);
  if (!area) return area.error();
  auto id = text_param(args, "p_id", "p_id muss die ID einer Firma sein.");
  if (!id) return id.error();
  if (!ctx.access.area_permits(*area, "crm", rest::Action::Delete))
    return make_error("42501", "Firmen darfst du in diesem Bereich nicht löschen.");
  auto scope = book_scope(ctx.session, *area);
  if (!scope) return scope.error();
  auto found = ctx.session.query(
      "SELECT id FROM companies WHERE id = ?1 AND " + scope->column + " = ?2 AND deleted_at IS NULL", {*id, scope->id});
  if (!found) return found.error();
  // An id that is unknown, already trashed or in another book all give the same P0001.
  if (found->rows.empty()) return make_error("P0001", "Diese Firma gibt es nicht (mehr).");

  const std::string now = iso_timestamp(ctx.clock.now());
  // Contacts are detached before the firm is trashed. Each contact remembers the firm in
  // detached_from_company_id, which restore_company relinks from, and changes becomes the count in
  // the answer.
  auto detach = ctx.session.query(
      "UPDATE contacts SET company_id = NULL, detached_from_company_id = ?1, updated_at = ?2 WHERE company_id = ?1",
      {*id, now});
  if (!detach) return detach.error();
  auto gone = ctx.session.query("UPDATE companies SET deleted_at = ?2, updated_at = ?2 WHERE id = ?1", {*id, now});
  if (!gone) return gone.error();
  return Json{{"geloeste_kontakte", detach->changes}};
}

Status restore_company(db::Session& session, const std::string& company_id, const std::string& now) {
  // The order matters here: relink must run before the forget step, which clears every marker
  // pointing at this firm, including the ones relink still needs.
  auto back = session.query("UPDATE companies SET deleted_at = NULL, updated_at = ?2 WHERE id = ?1", {company_id, now});
  if (!back) return back.error();
  auto relink = session.query(
      "UPDATE contacts SET company_id = ?1, detached_from_company_id = NULL, updated_at = ?2"
      " WHERE detached_from_company_id = ?1 AND company_id IS NULL",
      {company_id, now});
  if (!relink) return relink.error();
  // Persons linked to another firm meanwhile keep that link and forget the old one.
  auto forget = session.query("UPDATE contacts SET detached_from_company_id = NULL WHERE detached_from_company_id = ?1",
                              {company_id});
  if (!forget) return forget.error();
  return ok_status();
}

Status check_contact_write(const rest::WriteCheck& w) {
  // Deletes carry no link to check. A write without a string company_id, whether it is absent or
  // null, passes unchecked.
  if (w.op == rest::WriteOp::Delete) return ok_status();
  auto link = w.values.find("company_id");
  if (link == w.values.end() || !link->is_string()) return ok_status();
  auto firm = w.session.query("SELECT unternehmen_id, workspace_id FROM companies WHERE id = ?1 AND deleted_at IS NULL",
                              {link->get<std::string>()});
  if (!firm) return firm.error();
  // Linking to an unknown or trashed firm fails with 23503.
  if (firm->rows.empty()) return make_error("23503", "Diese Firma gibt es nicht (mehr).");
  const db::Value& firm_company = firm->rows[0][0];
  const db::Value& firm_area = firm->rows[0][1];
  // If the firm belongs to a company, the contact's unternehmen_id must equal that company.
  // Otherwise the contact must have no company and the same workspace_id: a firm (null, W1)
  // accepts a contact (null, W1) but refuses (C1, W1).
  auto same_book = [&](const db::Value& company, const db::Value& area) {
    if (std::holds_alternative<std::string>(firm_company)) return text_of(company) == text_of(firm_company);
    return !std::holds_alternative<std::string>(company) && text_of(area) == text_of(firm_area);
  };
  const Error foreign = make_error("42501", "Diese Firma gehört nicht zu diesem Adressbuch.");
  // An insert is judged by its own values, and a missing workspace_id compares as "".
  if (w.op == rest::WriteOp::Insert) {
    db::Value company = nullptr;
    if (auto it = w.values.find("unternehmen_id"); it != w.values.end() && it->is_string())
      company = it->get<std::string>();
    return same_book(company, db::Value(w.values.value("workspace_id", std::string()))) ? ok_status() : Status(foreign);
  }
  // For updates, the book columns are read from the stored rows named by w.rowids, and a single
  // row from another book refuses the whole write.
  auto rows = w.session.query("SELECT unternehmen_id, workspace_id FROM contacts WHERE " +
                                  w.session.dialect().in_json_array(w.session.dialect().row_locator(), "?1"),
                              {db::locator_list(w.rowids)});
  if (!rows) return rows.error();
  for (const auto& r : rows->rows)
    if (!same_book(r[0], r[1])) return foreign;
  return ok_status();
}

Status check_company_write(const rest::WriteCheck& w) {
  // Any presence of deleted_at in an update is refused, even null, so neither trashing nor
  // restoring is possible through /rest. An insert is refused only when deleted_at is a string.
  if (w.op == rest::WriteOp::Update && w.values.contains("deleted_at"))
    return make_error("42501", "Eine Firma wird über „Löschen“ entfernt und im Papierkorb wiederhergestellt.");
  if (w.op == rest::WriteOp::Insert && w.values.value("deleted_at", Json()).is_string())
    return make_error("42501", "Eine neue Firma kann nicht gelöscht angelegt werden.");
  return ok_status();
}

}  // namespace velkor::sales
