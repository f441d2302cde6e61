/*
 * Records, for each invoice that is overdue and still open, one row per due date in
 * rechnung_ueberfaellig, all in a single write. The select already leaves out pairs that are
 * recorded, and the insert's conflict clause skips any pair added concurrently. An hourly job runs
 * this whenever a database is configured.
 */
#include "sales/dunning/overdue_job.h"

#include "common/crypto.h"
#include "common/dates.h"
#include "common/timestamps.h"
#include "platform/db/values.h"
#include "sales/dunning/procedures.h"

namespace velkor::sales::dunning {

Result<int> record_overdue(db::Database& database, const Clock& clock) {
  const std::string today = format_iso(civil_date_at(clock.now()));
  const std::string now = iso_timestamp(clock.now());
  int made = 0;
  Status st = database.write([&](db::Session& s) -> Status {
    // Takes finalized, uncancelled invoices with an open amount and a due date before today,
    // leaving out those whose current due date already has a row; a changed due date gets a new
    // row.
    auto due = s.query(
        "SELECT v.id, v.workspace_id, v.due_on, v.open_cents FROM documents_view v WHERE v.doc_type = 'invoice' "
        "AND v.status = 'finalized' AND v.is_cancelled = 0 AND v.open_cents > 0 AND v.due_on IS NOT NULL "
        "AND v.due_on < ?1 AND NOT EXISTS (SELECT 1 FROM rechnung_ueberfaellig r WHERE r.document_id = v.id "
        "AND r.due_date = v.due_on)",
        {today});
    if (!due) return due.error();
    for (const auto& row : due->rows) {
      auto ins = s.query(
          "INSERT INTO rechnung_ueberfaellig (id, workspace_id, document_id, due_date, open_cents, created_at) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT (document_id, due_date) DO NOTHING",
          {random_uuid(), row[1], row[0], row[2], row[3], now});
      if (!ins) return ins.error();
      // A conflicting insert changes no rows, so the count includes only rows this call actually
      // wrote.
      made += static_cast<int>(ins->changes);
    }
    return ok_status();
  });
  if (!st) return st.error();
  return made;
}

void register_jobs(jobs::Scheduler& scheduler) {
  scheduler.add(jobs::Job{"mahnwesen.ueberfaellig", jobs::Schedule::every(std::chrono::hours(1)),
                          [](const jobs::JobContext& ctx) -> Status {
                            // Without a database the job succeeds without doing anything.
                            if (!ctx.database) return ok_status();
                            auto made = record_overdue(*ctx.database, ctx.clock);
                            if (!made) return made.error();
                            return ok_status();
                          }});
}

}  // namespace velkor::sales::dunning
