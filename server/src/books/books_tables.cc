/*
 * Declares the /rest rules of four bookkeeping tables and the write checks of two of them. For
 * updates, check_expense_write and check_recurring_write read the stored area of each targeted
 * row. check_links then tests that a named account or file belongs to that area, and inserts use
 * the area given in the submitted values. Expenses add status and soft-deletion checks, the
 * open-items table is read-only, and accounts are shared per company.
 */
#include "books/books_tables.h"

#include "platform/db/values.h"
#include "platform/kit/tables.h"
#include "platform/rest/access.h"

namespace velkor::books {
namespace {

// Yields the empty string both for a missing key and for a value that is not a string, such as
// JSON null; callers treat empty as "no link to check".
std::string text_field(const Json& row, const char* key) {
  auto it = row.find(key);
  return it != row.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// An account or file named by an expense must belong to the expense's area (the
// account: to its company's chart).
Status check_links(const rest::WriteCheck& w, const std::string& area, const Json& values) {
  // A cleared or absent link skips the lookup, so setting account_id or file_id to null passes.
  const std::string account = text_field(values, "account_id");
  if (!account.empty()) {
    // ?1 is the account and ?2 the area. The account passes if its company matches the area's
    // company, or if it has no company and belongs to this very area.
    auto r = w.session.query(
        "SELECT 1 FROM accounts a JOIN workspaces w ON w.id = ?2 WHERE a.id = ?1 AND "
        "(a.unternehmen_id = w.unternehmen_id OR (a.unternehmen_id IS NULL AND a.workspace_id = w.id))",
        {account, area});
    if (!r) return r.error();
    if (r->rows.empty()) return make_error("42501", "Dieses Konto gehört nicht zum Kontenrahmen dieses Bereichs.");
  }
  const std::string file = text_field(values, "file_id");
  if (!file.empty()) {
    auto r = w.session.query("SELECT 1 FROM files WHERE id = ?1 AND workspace_id = ?2", {file, area});
    if (!r) return r.error();
    if (r->rows.empty()) return make_error("42501", "Diesen Beleg gibt es in diesem Bereich nicht.");
  }
  return ok_status();
}

// Through /rest a row may only be set to draft or review. An absent status passes, while any other
// text, null or a non-string value is refused.
Status check_status(const Json& values) {
  auto it = values.find("status");
  if (it == values.end()) return ok_status();
  if (it->is_string() && (*it == "draft" || *it == "review")) return ok_status();
  return make_error("42501", "Bestätigt wird eine Ausgabe nur über „Bestätigen und buchen“.");
}

Status check_expense_write(const rest::WriteCheck& w) {
  if (w.op == rest::WriteOp::Delete) return ok_status();
  if (auto st = check_status(w.values); !st) return st;
  // An insert has no stored row yet, so the links are checked against the area the new row names.
  if (w.op == rest::WriteOp::Insert) return check_links(w, text_field(w.values, "workspace_id"), w.values);
  // Reads the stored area and confirmation stamp of every targeted row, matching the row locators
  // passed as one JSON array in ?1.
  auto rows = w.session.query("SELECT workspace_id, confirmed_at FROM expenses WHERE " +
                                  w.session.dialect().in_json_array(w.session.dialect().row_locator(), "?1"),
                              {db::locator_list(w.rowids)});
  if (!rows) return rows.error();
  // Only a non-null deleted_at counts as deleting; setting it back to null restores the row
  // without the delete checks.
  const bool deleting = w.values.contains("deleted_at") && !w.values["deleted_at"].is_null();
  for (const auto& r : rows->rows) {
    const std::string area = db::text_of(r[0]);
    // Soft deletion is the module's delete right, and only for unconfirmed rows.
    if (deleting && !w.access.area_permits(area, "expenses", rest::Action::Delete))
      return make_error("42501", "Ausgaben löschen darfst du in diesem Bereich nicht.");
    if (deleting && db::optional_text(r[1]))
      return make_error("42501", "Bestätigte Ausgaben werden nie gelöscht (GoBD) — Korrektur per Gegenbuchung.");
    // Checked per row because one update may touch rows of several areas. The stored area is used,
    // which stays correct only while workspace_id is immutable.
    if (auto st = check_links(w, area, w.values); !st) return st;
  }
  return ok_status();
}

Status check_recurring_write(const rest::WriteCheck& w) {
  if (w.op == rest::WriteOp::Delete) return ok_status();
  if (w.op == rest::WriteOp::Insert) return check_links(w, text_field(w.values, "workspace_id"), w.values);
  auto rows = w.session.query("SELECT workspace_id FROM recurring_expenses WHERE " +
                                  w.session.dialect().in_json_array(w.session.dialect().row_locator(), "?1"),
                              {db::locator_list(w.rowids)});
  if (!rows) return rows.error();
  for (const auto& r : rows->rows)
    if (auto st = check_links(w, db::text_of(r[0]), w.values); !st) return st;
  return ok_status();
}

}  // namespace

std::vector<rest::TableRule> table_rules() {
  std::vector<rest::TableRule> rules;

  rest::TableRule expenses = kit::area_table("expenses", "expenses");
  // confirmed_at, hash, prev_hash and chain_seq are written by confirm_expense and
  // reverse_expense; reverses_id and reversal_reason are written by reverse_expense.
  expenses.server_set = {"id",        "created_at",  "updated_at",      "confirmed_at", "hash",         "prev_hash",
                         "chain_seq", "reverses_id", "reversal_reason", "recurring_id", "recurring_due"};
  expenses.immutable = {"workspace_id"};
  expenses.deletable = false;  // soft deletion: deleted_at
  expenses.check = check_expense_write;
  expenses.limits = {{"supplier", 500, "Lieferant"},
                     {"invoice_number", 200, "Rechnungsnummer"},
                     {"description", 2000, "Beschreibung"},
                     {"supplier_vat_id", 100, "USt-IdNr. des Lieferanten"},
                     {"notes", 65'536, "Notiz"}};
  rules.push_back(expenses);

  rest::TableRule recurring = kit::area_table("recurring_expenses", "expenses");
  recurring.server_set = {"id", "created_at", "updated_at", "due_day", "last_error"};
  recurring.immutable = {"workspace_id"};
  recurring.check = check_recurring_write;
  recurring.limits = {{"supplier", 500, "Lieferant"}, {"description", 2000, "Beschreibung"}};
  rules.push_back(recurring);

  rest::TableRule open = kit::area_table("ausgaben_offen", "expenses");
  // ausgaben_offen is only read through /rest: insert, update and delete are all turned off.
  open.insertable = open.updatable = open.deletable = false;
  rules.push_back(open);

  // One chart per company, shared by its areas; accounts are deactivated, never deleted.
  rest::TableRule accounts = kit::company_table("accounts", "expenses");
  accounts.company_from_workspace = true;
  accounts.server_set = {"id", "unternehmen_id", "created_at", "updated_at"};
  accounts.immutable = {"workspace_id"};
  accounts.deletable = false;
  accounts.limits = {{"code", 20, "Nummer"},
                     {"name", 300, "Bezeichnung"},
                     {"euer_line", 20, "EÜR-Zeile"},
                     {"ustva_key", 20, "UStVA-Kennzahl"}};
  rules.push_back(accounts);
  return rules;
}

}  // namespace velkor::books
