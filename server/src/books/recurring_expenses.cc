/*
 * Turns recurring-expense contracts into expenses to review. run_recurring_expenses lists the ids
 * of due contracts in one read, then runs one_turn for each id in a write transaction of its own,
 * turn after turn, until the contract is no longer due or 36 turns have passed. one_turn locks the
 * row, inserts the expense of the current due date unless one exists, and moves next_due on,
 * switching the contract off once it passes contract_end. A failed turn ends that contract's loop
 * and is recorded in last_error.
 */
#include "books/recurring_expenses.h"

#include <algorithm>

#include "common/crypto.h"
#include "common/dates.h"
#include "common/timestamps.h"
#include "platform/db/values.h"

namespace velkor::books {
namespace {

using db::int_of;
using db::optional_text;
using db::text_of;

// Month must be 1 to 12, as it indexes kDays.
unsigned days_in_month(int year, unsigned month) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

// A contract is due when it is active, its next_due is on or before today (bound as ?2), and it
// either has no contract_end or next_due does not pass it.
constexpr const char* kDue = "active = 1 AND next_due <= ?2 AND (contract_end IS NULL OR next_due <= contract_end)";

// One turn of a contract: the expense of its due date (unless it exists) and the next
// due date. Inside the caller's transaction. nullopt when the contract is not due (any
// more), else whether a new expense was made.
Result<std::optional<bool>> one_turn(db::Session& s, const Clock& clock, const std::string& id, CivilDate today) {
  // Re-checks the due condition under the dialect's row lock. A contract that changed since the
  // listing gives no row, which ends its turns.
  auto r = s.query(
      "SELECT workspace_id, supplier, description, gross_cents, tax_category, account_id, interval_months, next_due, "
      "due_day, contract_end FROM recurring_expenses WHERE id = ?1 AND " +
          std::string(kDue) + s.dialect().for_update(),
      {id, format_iso(today)});
  if (!r) return r.error();
  if (r->rows.empty()) return std::optional<bool>();
  const auto& c = r->rows[0];
  const std::string area = text_of(c[0]);
  auto due = parse_date(text_of(c[7]).substr(0, 10));
  if (!due) return make_error("P0001", "Die Wiederholung hat kein gültiges Datum der nächsten Fälligkeit.");
  // An interval below 1 counts as 1, so next_due always moves forward.
  const int interval = std::max<int>(1, static_cast<int>(int_of(c[6])));
  const unsigned day = optional_text(c[8]) ? static_cast<unsigned>(int_of(c[8])) : due->day();
  const std::string now = iso_timestamp(clock.now());
  const std::string due_text = format_iso(*due);

  auto existing = s.query("SELECT 1 FROM expenses WHERE recurring_id = ?1 AND recurring_due = ?2", {id, due_text});
  if (!existing) return existing.error();
  // An expense already stored for this contract and date is not made twice, as after an
  // interrupted run. The date still moves on.
  const bool make = existing->rows.empty();
  if (make) {
    // Net and tax follow from the category's rate (the insert trigger completes them).
    auto ins = s.query(
        "INSERT INTO expenses (id, workspace_id, supplier, description, expense_date, faellig_am, gross_cents, "
        "tax_category, account_id, status, recurring_id, recurring_due, created_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?5, ?6, ?7, ?8, 'review', ?9, ?5, ?10)",
        {random_uuid(), area, c[1], c[2], due_text, int_of(c[3]), text_of(c[4]), c[5], id, now});
    if (!ins) return ins.error();
  }
  const CivilDate next = next_due_date(*due, interval, day);
  std::optional<CivilDate> end;
  // An unreadable contract_end falls back to next, which never counts as ended. Example: end
  // 2026-03-15 and next 2026-04-30 give active 0.
  if (auto e = optional_text(c[9])) end = parse_date(e->substr(0, 10)).value_or(next);
  const bool ended = end && next > *end;
  auto up = s.query(
      "UPDATE recurring_expenses SET next_due = ?2, active = ?3, last_error = NULL, updated_at = ?4 WHERE id = ?1",
      {id, format_iso(next), static_cast<int64_t>(ended ? 0 : 1), now});
  if (!up) return up.error();
  // After the move (a moved next_due clears the day of month), the day stays the first one's.
  auto keep = s.query("UPDATE recurring_expenses SET due_day = ?2 WHERE id = ?1", {id, static_cast<int64_t>(day)});
  if (!keep) return keep.error();
  return std::optional<bool>(make);
}

}  // namespace

// Steps through the first of the month so add_months never meets a missing day, then clamps the
// day to that month's length. Example: 2026-01-31 with interval 1 and day 31 gives 2026-02-28,
// then 2026-03-31.
CivilDate next_due_date(CivilDate due, int interval_months, unsigned day_of_month) {
  const CivilDate month = add_months(CivilDate(due.year(), due.month(), 1), std::max(1, interval_months));
  const unsigned day = std::clamp(day_of_month, 1u, days_in_month(month.year(), month.month()));
  return CivilDate(month.year(), month.month(), day);
}

Result<RecurringExpenseRun> run_recurring_expenses(db::Database& database, const Clock& clock) {
  const CivilDate today = civil_date_at(clock.now());
  std::vector<std::string> due;
  auto listed = database.read([&](db::Session& s) -> Status {
    auto r = s.query(
        "SELECT id FROM recurring_expenses WHERE active = 1 AND next_due <= ?1 AND (contract_end IS NULL OR "
        "next_due <= contract_end) ORDER BY next_due, id",
        {format_iso(today)});
    if (!r) return r.error();
    for (const auto& row : r->rows) due.push_back(text_of(row[0]));
    return ok_status();
  });
  if (!listed) return listed.error();

  RecurringExpenseRun out;
  for (const std::string& id : due) {
    // A contract left behind for months catches up one due date per turn.
    for (int turn = 0; turn < 36; ++turn) {
      std::optional<bool> made;
      auto st = database.write([&](db::Session& s) -> Status {
        auto r = one_turn(s, clock, id, today);
        if (!r) return r.error();
        made = *r;
        return ok_status();
      });
      // The message is stored in a separate write, and that write's own outcome is ignored.
      if (!st) {
        ++out.failed;
        (void)database.write([&](db::Session& s) -> Status {
          auto r = s.query("UPDATE recurring_expenses SET last_error = ?2 WHERE id = ?1", {id, st.error().message});
          if (!r) return r.error();
          return ok_status();
        });
        break;
      }
      // false means the expense existed but the date still moved, so turning goes on.
      if (!made) break;
      if (*made) ++out.made;
    }
  }
  return out;
}

void register_jobs(jobs::Scheduler& scheduler) {
  scheduler.add(
      jobs::Job{"wiederkehrende_ausgaben", jobs::Schedule::daily_at(6, 0), [](const jobs::JobContext& ctx) -> Status {
                  if (!ctx.database) return ok_status();
                  auto run = run_recurring_expenses(*ctx.database, ctx.clock);
                  if (!run) return run.error();
                  return ok_status();
                }});
}

}  // namespace velkor::books
