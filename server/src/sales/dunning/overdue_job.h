// The job mahnwesen.ueberfaellig: one row in rechnung_ueberfaellig per invoice and due
// date once the invoice is overdue and still open. The unique key makes a second run,
// a restart or a second server on the same database record nothing twice.
#pragma once

#include "common/clock.h"
#include "platform/db/database.h"

namespace velkor::sales::dunning {

// The number of invoices newly recorded.
Result<int> record_overdue(db::Database& database, const Clock& clock);

}  // namespace velkor::sales::dunning
