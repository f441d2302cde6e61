// The job wiederkehrende_ausgaben: on a contract's due day it makes the expense to
// review with that due date and moves next_due on by the interval, keeping the first
// due date's day of month (31 January → 28 February → 31 March). One expense per
// contract and due date (a unique index), so a restart never makes one twice; none
// after contract_end. Time from the injected clock. Thread-safe: each contract turns
// in a transaction of its own.
#pragma once

#include "common/clock.h"
#include "common/dates.h"
#include "platform/db/database.h"
#include "platform/jobs/scheduler.h"

namespace velkor::books {

struct RecurringExpenseRun {
  int made = 0;
  int failed = 0;  // contracts whose turn failed; their last_error says why
};

// The due date after `due` for a contract with this interval and day of month.
CivilDate next_due_date(CivilDate due, int interval_months, unsigned day_of_month);

// Runs every due contract until it is no longer due. Errors: a failed listing only;
// a failing contract is counted and recorded in its row.
Result<RecurringExpenseRun> run_recurring_expenses(db::Database& database, const Clock& clock);

void register_jobs(jobs::Scheduler& scheduler);

}  // namespace velkor::books
