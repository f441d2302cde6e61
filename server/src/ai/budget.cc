/*
 * Keeps the monthly AI budget in the ai_usage table. reserve locks the budget row, refuses a call
 * whose worst-case cost would pass a hard limit, and inserts a pending row holding that worst
 * case; book later overwrites the same row with the real tokens and cost. Monthly spend sums every
 * row of the budget key and month, pending reservations included, so calls still running count
 * against the limit. record_refusal stores refused calls at zero cost, and euro_text formats
 * amounts for messages.
 */
#include "ai/budget.h"

#include <cstdio>

#include "common/dates.h"
#include "common/timestamps.h"
#include "platform/db/values.h"

namespace velkor::ai {

Result<AreaScope> area_scope(db::Session& s, const std::string& area) {
  // Deleted areas are not found.
  auto rows = s.query("SELECT unternehmen_id FROM workspaces WHERE id = ?1 AND deleted_at IS NULL", {area});
  if (!rows) return rows.error();
  if (rows->rows.empty()) return make_error("not_found", "Diesen Bereich gibt es nicht (mehr).");
  AreaScope scope{area, db::text_of(rows->rows[0][0]), ""};
  // Areas of a company share the company's budget; an area without a company uses its own id as
  // the key.
  scope.budget_key = scope.company.empty() ? area : scope.company;
  return scope;
}

std::string berlin_month(std::chrono::system_clock::time_point at) {
  // Months follow the calendar in Europe/Berlin, so Berlin local time decides the month of a call
  // near midnight; the text has four digits of year, a hyphen and two digits of month.
  auto day = civil_date_at(at, "Europe/Berlin");
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u", static_cast<int>(day.year()), static_cast<unsigned>(day.month()));
  return buf;
}

Result<Budget> read_budget(db::Session& s, const std::string& budget_key, bool lock) {
  std::string sql = "SELECT monthly_limit_micro, warn_at_percent, hard_stop FROM ai_budgets WHERE budget_key = ?1";
  // With lock set, the dialect's row lock keeps concurrent reservations for the same key from
  // checking the sum side by side until the transaction ends.
  if (lock) sql += s.dialect().for_update();
  auto rows = s.query(sql, {budget_key});
  if (!rows) return rows.error();
  Budget b;
  // Without a row for the key, a default-constructed Budget is returned.
  if (rows->rows.empty()) return b;
  const auto& r = rows->rows[0];
  // A NULL limit leaves monthly_limit_micro empty, and reserve then checks no limit.
  if (!std::holds_alternative<std::nullptr_t>(r[0])) b.monthly_limit_micro = db::int_of(r[0]);
  b.warn_at_percent = static_cast<int>(db::int_of(r[1]));
  // Only a stored 1 counts as a hard stop.
  b.hard_stop = db::int_of(r[2]) == 1;
  return b;
}

Result<int64_t> month_spend(db::Session& s, const std::string& budget_key, const std::string& month) {
  auto rows =
      s.query("SELECT CAST(coalesce(sum(cost_micro), 0) AS bigint) FROM ai_usage WHERE budget_key = ?1 AND monat = ?2",
              {budget_key, month});
  if (!rows) return rows.error();
  return db::int_of(rows->rows[0][0]);
}

Status reserve(db::Session& s, const UsageStart& u, std::chrono::system_clock::time_point now) {
  std::string month = berlin_month(now);
  auto budget = read_budget(s, u.scope.budget_key, true);
  if (!budget) return budget.error();
  // Without a limit or without a hard stop, no check happens and the reservation is inserted.
  if (budget->monthly_limit_micro && budget->hard_stop) {
    auto spent = month_spend(s, u.scope.budget_key, month);
    if (!spent) return spent.error();
    // Reaching the limit exactly is allowed: with limit 5000000 and 4800000 spent, a worst case of
    // 200000 passes and 200001 is refused.
    if (*spent + u.worst_case_micro > *budget->monthly_limit_micro)
      return make_error(
          "budget_exceeded",
          "Das KI-Budget dieses Monats (" + euro_text(*budget->monthly_limit_micro) +
              ") ist ausgeschöpft: " + euro_text(*spent) +
              " sind verbraucht oder für laufende Anfragen vorgemerkt. Es gilt für das ganze "
              "Unternehmen; heb das Limit unter Einstellungen → KI an oder warte auf den nächsten Monat.");
  }
  // The row has pending 1 and success 0 until book runs, and cost_micro holds the worst case
  // meanwhile; empty user or run ids become NULL.
  auto r = s.query(
      "INSERT INTO ai_usage (id, workspace_id, budget_key, user_id, module, task, model, provider, lauf_id, "
      "cost_micro, pending, success, monat, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, 1, 0, ?11, "
      "?12)",
      {u.id, u.scope.area, u.scope.budget_key, u.user_id.empty() ? db::Value(nullptr) : db::Value(u.user_id), u.module,
       u.task, u.model, u.provider, u.lauf_id.empty() ? db::Value(nullptr) : db::Value(u.lauf_id), u.worst_case_micro,
       month, iso_timestamp(now)});
  if (!r) return r.error();
  return ok_status();
}

Status book(db::Session& s, const std::string& usage_id, const UsageEnd& e) {
  // The model is overwritten too; error text is cut to 500 bytes, and an empty error becomes NULL.
  auto r = s.query(
      "UPDATE ai_usage SET tokens_in = ?2, tokens_out = ?3, cost_micro = ?4, preis_geschaetzt = ?5, success = ?6, "
      "pending = 0, error = ?7, dauer_ms = ?8, model = ?9 WHERE id = ?1",
      {usage_id, e.tokens_in, e.tokens_out, e.cost_micro, int64_t{e.estimated ? 1 : 0}, int64_t{e.success ? 1 : 0},
       e.error.empty() ? db::Value(nullptr) : db::Value(e.error.substr(0, 500)), e.duration_ms, e.model});
  if (!r) return r.error();
  return ok_status();
}

Status record_refusal(db::Session& s, const UsageStart& u, const std::string& error,
                      std::chrono::system_clock::time_point now) {
  // Zero cost and not pending, so a refusal never adds to the month's spend; an empty model or
  // provider becomes NULL.
  auto r = s.query(
      "INSERT INTO ai_usage (id, workspace_id, budget_key, user_id, module, task, model, provider, lauf_id, "
      "cost_micro, pending, success, error, dauer_ms, monat, created_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 0, 0, 0, ?10, 0, ?11, ?12)",
      {u.id, u.scope.area, u.scope.budget_key, u.user_id.empty() ? db::Value(nullptr) : db::Value(u.user_id), u.module,
       u.task, u.model.empty() ? db::Value(nullptr) : db::Value(u.model),
       u.provider.empty() ? db::Value(nullptr) : db::Value(u.provider),
       u.lauf_id.empty() ? db::Value(nullptr) : db::Value(u.lauf_id), error.substr(0, 500), berlin_month(now),
       iso_timestamp(now)});
  if (!r) return r.error();
  return ok_status();
}

std::string euro_text(int64_t micro) {
  bool negative = micro < 0;
  uint64_t v = negative ? static_cast<uint64_t>(-micro) : static_cast<uint64_t>(micro);
  char buf[64];
  // Amounts of 1 to 99 units would round to zero cents, so they are shown with four decimals
  // instead: 42 gives "0,0042 €".
  if (v > 0 && v < 100) {
    std::snprintf(buf, sizeof buf, "%s0,%04llu €", negative ? "-" : "", static_cast<unsigned long long>(v));
    return buf;
  }
  // Otherwise 100 units make one cent, rounded half up, with dots between thousands: 123456789
  // gives "12.345,68 €", and 0 gives "0,00 €".
  uint64_t cents = (v + 50) / 100;
  std::string euros = std::to_string(cents / 100);
  for (int i = static_cast<int>(euros.size()) - 3; i > 0; i -= 3) euros.insert(static_cast<size_t>(i), ".");
  std::snprintf(buf, sizeof buf, "%s%s,%02llu €", negative ? "-" : "", euros.c_str(),
                static_cast<unsigned long long>(cents % 100));
  return buf;
}

}  // namespace velkor::ai
