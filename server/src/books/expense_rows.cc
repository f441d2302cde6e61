/*
 * Maps rows of the expenses table to and from the engine's expense record and a JSON view, and
 * looks up dated tax rates, each as one statement on the caller's session. load_expense reads a
 * fixed column list whose order is tied, position by position, to the indices it unpacks.
 * insert_confirmed writes the same fields back as one new row. expense_json instead reads every
 * column and types each value by its column name. Flags stored as integers become booleans when
 * read and are written back as 0 or 1.
 */
#include "books/expense_rows.h"

#include <set>

#include "platform/db/values.h"

namespace velkor::books {
namespace {

using db::int_of;
using db::json_of;
using db::optional_text;
using db::text_of;

// This order is the contract with load_expense: index 0 is e.id, 32 is e.deleted_at, and the
// account-name subquery appended after the list lands at index 33. Inserting or moving a column
// here means shifting every index that load_expense reads after it.
constexpr const char* kColumns =
    "e.id, e.workspace_id, e.supplier, e.supplier_id, e.supplier_vat_id, e.supplier_country, e.invoice_number, "
    "e.description, e.expense_date, e.gross_cents, e.tax_cents, e.net_cents, e.tax_category, e.steuersatz, "
    "e.account_id, e.file_id, e.deductible_percent, e.is_private, e.ist_werbekosten, e.ai_extraction, "
    "e.ai_confidence, e.confirmed_at, e.reverses_id, e.reversal_reason, e.task_id, e.event_id, e.recurring_id, "
    "e.recurring_due, e.hash, e.prev_hash, e.chain_seq, e.status, e.deleted_at";

// SQL NULL becomes nullopt and any other value goes through int_of, so a NULL steuersatz or
// chain_seq stays distinct from 0.
std::optional<int64_t> optional_int(const db::Value& v) {
  if (std::holds_alternative<std::nullptr_t>(v)) return std::nullopt;
  return int_of(v);
}

// Dates may come back with a time from some drivers; the record holds the day.
std::optional<std::string> optional_day(const db::Value& v) {
  auto t = optional_text(v);
  // A value with a time appended is cut back to its first ten characters, the length of
  // YYYY-MM-DD; shorter values and NULL pass unchanged.
  if (t && t->size() > 10) t->resize(10);
  return t;
}

// expense_json checks each returned column name against these sets; a name in none of them, apart
// from ai_confidence, is passed on as text.
const std::set<std::string> kJsonColumns = {"ai_extraction", "reminders"};
const std::set<std::string> kBoolColumns = {"is_private", "ist_werbekosten"};
const std::set<std::string> kIntColumns = {"gross_cents", "tax_cents",          "net_cents",
                                           "steuersatz",  "deductible_percent", "chain_seq"};

}  // namespace

// When lock is set, the dialect's FOR UPDATE clause is appended so the row stays locked for the
// caller's transaction. The account name comes from a correlated subquery, so it is NULL when
// account_id is NULL or names no account. Only rows[0] is read.
Result<LoadedExpense> load_expense(db::Session& s, const std::string& id, bool lock) {
  auto r = s.query(std::string("SELECT ") + kColumns + ", (SELECT a.name FROM accounts a WHERE a.id = e.account_id) " +
                       "FROM expenses e WHERE e.id = ?1" + (lock ? s.dialect().for_update() : ""),
                   {id});
  if (!r) return r.error();
  if (r->rows.empty()) return make_error("P0001", "Diese Ausgabe gibt es nicht (mehr).");
  const auto& c = r->rows[0];
  LoadedExpense out;
  engine::ExpenseRecord& e = out.record;
  e.id = text_of(c[0]);
  e.workspace_id = text_of(c[1]);
  e.supplier = optional_text(c[2]);
  e.supplier_id = optional_text(c[3]);
  e.supplier_vat_id = optional_text(c[4]);
  e.supplier_country = optional_text(c[5]);
  e.invoice_number = optional_text(c[6]);
  e.description = optional_text(c[7]);
  // A NULL expense_date becomes an empty string, because this record field is not optional.
  e.expense_date = optional_day(c[8]).value_or("");
  e.gross_cents = int_of(c[9]);
  e.tax_cents = int_of(c[10]);
  e.net_cents = int_of(c[11]);
  e.tax_category = text_of(c[12]);
  e.steuersatz = optional_int(c[13]);
  e.account_id = optional_text(c[14]);
  e.file_id = optional_text(c[15]);
  e.deductible_percent = int_of(c[16]);
  // Both flags are stored as integers; any non-zero value reads as true.
  e.is_private = int_of(c[17]) != 0;
  e.ist_werbekosten = int_of(c[18]) != 0;
  // Json() is the fallback here, and insert_confirmed turns a null extraction back into SQL NULL,
  // so the value round-trips.
  e.ai_extraction = json_of(c[19], Json());
  e.ai_confidence = optional_text(c[20]);
  e.confirmed_at = optional_text(c[21]);
  e.reverses_id = optional_text(c[22]);
  e.reversal_reason = optional_text(c[23]);
  e.task_id = optional_text(c[24]);
  e.event_id = optional_text(c[25]);
  e.recurring_id = optional_text(c[26]);
  e.recurring_due = optional_day(c[27]);
  e.hash = optional_text(c[28]);
  e.prev_hash = optional_text(c[29]);
  e.chain_seq = optional_int(c[30]);
  e.status = text_of(c[31]);
  // deleted_at and account_name sit beside the record rather than in it, so insert_confirmed never
  // writes them.
  out.deleted_at = optional_text(c[32]);
  out.account_name = optional_text(c[33]);
  return out;
}

// Unlike load_expense, this uses SELECT * and relies on column names, so a column added to the
// table appears in the result without any code change.
Result<Json> expense_json(db::Session& s, const std::string& id) {
  auto r = s.query("SELECT * FROM expenses WHERE id = ?1", {id});
  if (!r) return r.error();
  if (r->rows.empty()) return make_error("P0001", "Diese Ausgabe gibt es nicht (mehr).");
  Json out = Json::object();
  for (size_t i = 0; i < r->columns.size(); ++i) {
    const std::string& name = r->columns[i];
    const db::Value& v = r->rows[0][i];
    // NULL is tested first for every column, so the typed branches below only see non-null values.
    // ai_confidence is stored as text and returned as a number.
    if (std::holds_alternative<std::nullptr_t>(v))
      out[name] = nullptr;
    else if (kJsonColumns.count(name))
      out[name] = json_of(v, Json());
    else if (kBoolColumns.count(name))
      out[name] = int_of(v) != 0;
    else if (kIntColumns.count(name))
      out[name] = int_of(v);
    else if (name == "ai_confidence")
      out[name] = std::stod(text_of(v));
    else
      out[name] = text_of(v);
  }
  return out;
}

// Picks the tax_rates row that shares the workspace's unternehmen_id and whose validity window
// contains day. A NULL valid_to means open-ended, and among overlapping windows the latest
// valid_from wins. The rate is multiplied by 100 and rounded in SQL, so a stored 19 comes back as
// 1900 and 7.5 as 750.
Result<engine::RateHundredths> rate_on(db::Session& s, const std::string& area, const std::string& category,
                                       const std::string& day) {
  auto r = s.query(
      "SELECT CAST(round(t.rate * 100) AS bigint) FROM tax_rates t JOIN workspaces w ON w.unternehmen_id = "
      "t.unternehmen_id WHERE w.id = ?1 AND t.category = ?2 AND t.valid_from <= ?3 AND (t.valid_to IS NULL OR "
      "t.valid_to >= ?3) ORDER BY t.valid_from DESC LIMIT 1",
      {area, category, day});
  if (!r) return r.error();
  // A missing rate row is not an error: the category's default is used. A failed query is still
  // returned as an error.
  if (!r->rows.empty()) return int_of(r->rows[0][0]);
  return engine::default_rate(category);
}

// Every optional field binds as SQL NULL when empty. Placeholders ?1 to ?33 follow the column list
// in order, with now filling created_at. Booleans are written as 0/1 to match how load_expense
// reads them.
Status insert_confirmed(db::Session& s, const engine::ExpenseRecord& e, const std::string& now) {
  auto opt = [](const std::optional<std::string>& v) { return v ? db::Value(*v) : db::Value(nullptr); };
  auto opt_int = [](const std::optional<int64_t>& v) { return v ? db::Value(*v) : db::Value(nullptr); };
  auto r = s.query(
      "INSERT INTO expenses (id, workspace_id, supplier, supplier_id, supplier_vat_id, supplier_country, "
      "invoice_number, description, expense_date, gross_cents, tax_cents, net_cents, tax_category, steuersatz, "
      "account_id, file_id, deductible_percent, is_private, ist_werbekosten, ai_extraction, ai_confidence, "
      "confirmed_at, reverses_id, reversal_reason, task_id, event_id, recurring_id, recurring_due, hash, prev_hash, "
      "chain_seq, status, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, "
      "?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24, ?25, ?26, ?27, ?28, ?29, ?30, ?31, ?32, ?33)",
      {e.id,
       e.workspace_id,
       opt(e.supplier),
       opt(e.supplier_id),
       opt(e.supplier_vat_id),
       opt(e.supplier_country),
       opt(e.invoice_number),
       opt(e.description),
       e.expense_date,
       e.gross_cents,
       e.tax_cents,
       e.net_cents,
       e.tax_category,
       opt_int(e.steuersatz),
       opt(e.account_id),
       opt(e.file_id),
       e.deductible_percent,
       static_cast<int64_t>(e.is_private ? 1 : 0),
       static_cast<int64_t>(e.ist_werbekosten ? 1 : 0),
       e.ai_extraction.is_null() ? db::Value(nullptr) : db::Value(e.ai_extraction.dump()),
       opt(e.ai_confidence),
       opt(e.confirmed_at),
       opt(e.reverses_id),
       opt(e.reversal_reason),
       opt(e.task_id),
       opt(e.event_id),
       opt(e.recurring_id),
       opt(e.recurring_due),
       opt(e.hash),
       opt(e.prev_hash),
       opt_int(e.chain_seq),
       e.status,
       now});
  if (!r) return r.error();
  return ok_status();
}

}  // namespace velkor::books
