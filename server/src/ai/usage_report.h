// The usage figures of a company's (or company-less area's) AI calls over a period:
// sums computed in the database over every row (no row cap cuts them), breakdowns by
// data area and by model, and the last five failures. Runs in the caller's transaction.
#pragma once

#include <chrono>
#include <string>

#include "common/json_fields.h"
#include "common/result.h"
#include "platform/db/database.h"

namespace velkor::ai {

// period: "month" (this Berlin month), "7d", "30d" (now minus 7 or 30 × 24 h).
// Error "22023" for another period.
Result<Json> usage_report(db::Session& s, const std::string& budget_key, const std::string& period,
                          std::chrono::system_clock::time_point now);

}  // namespace velkor::ai

namespace velkor::ai {

// Usage rows of an area from before `cutoff` (ISO time), counted or removed. Rows of the
// current Berlin month stay whatever the cutoff (the month's budget is summed from them),
// and so do calls still running.
Result<int64_t> old_usage(db::Session& s, const std::string& workspace_id, const std::string& cutoff,
                          std::chrono::system_clock::time_point now, bool remove);

}  // namespace velkor::ai
