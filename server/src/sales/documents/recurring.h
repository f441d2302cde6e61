// Recurring invoices: the job that makes each due subscription's invoice (a draft, a
// finalised invoice, or a finalised invoice sent by mail), advances next_run by the
// interval and stops a subscription after ends_on. One subscription and run date make
// at most one invoice, also when the job restarts midway (a unique index on the
// subscription and run date). Time comes from the injected clock. Thread-safe: each
// subscription is handled in a transaction of its own.
#pragma once

#include <functional>

#include "common/clock.h"
#include "platform/auth/mailer.h"
#include "platform/db/database.h"
#include "platform/jobs/scheduler.h"

namespace velkor::sales::documents {

struct RecurringRun {
  int made = 0;    // invoices made
  int sent = 0;    // of which sent by mail
  int failed = 0;  // subscriptions whose turn failed (last_error says why)
};

// Runs every subscription due today (next_run on or before today). `mailer` may be
// null: then nothing is sent and the subscription's last_error says so. Catches up at
// most 12 missed turns per subscription and call.
Result<RecurringRun> run_recurring_invoices(db::Database& database, const Clock& clock, auth::Mailer* mailer);

// The hourly job "abo_rechnungen".
void register_jobs(jobs::Scheduler& scheduler, std::function<auth::Mailer*()> mailer);

}  // namespace velkor::sales::documents
