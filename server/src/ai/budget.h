// Budgets and metering. A company has one budget for all its areas (an area without a
// company has its own), counted per calendar month in Europe/Berlin. A call reserves
// its worst-case cost under the budget row's lock before it leaves, so parallel calls
// can never pass a hard stop together, and books its real cost afterwards. Amounts are
// ten-thousandths of a euro. Functions run inside the caller's transaction.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "common/result.h"
#include "platform/db/database.h"

namespace velkor::ai {

struct AreaScope {
  std::string area;
  std::string company;     // "" for an area without a company
  std::string budget_key;  // the company's id, else the area's
};

// Error "not_found" (German) when the area does not exist or is deleted.
Result<AreaScope> area_scope(db::Session& s, const std::string& area);

// "2026-12": the Berlin month of an instant.
std::string berlin_month(std::chrono::system_clock::time_point at);

struct Budget {
  std::optional<int64_t> monthly_limit_micro;
  int warn_at_percent = 80;
  bool hard_stop = true;
};

// The budget (defaults when none is set); lock: the row is locked for the transaction.
Result<Budget> read_budget(db::Session& s, const std::string& budget_key, bool lock);
// Booked and reserved cost of the month.
Result<int64_t> month_spend(db::Session& s, const std::string& budget_key, const std::string& month);

struct UsageStart {
  std::string id;
  AreaScope scope;
  std::string user_id;
  std::string module;
  std::string task;
  std::string model;
  std::string provider;
  std::string lauf_id;
  int64_t worst_case_micro = 0;
};

// Reserves the worst case. Error "budget_exceeded" with the German text when the
// month's spend plus the worst case would pass a hard stop.
Status reserve(db::Session& s, const UsageStart& start, std::chrono::system_clock::time_point now);

struct UsageEnd {
  int64_t tokens_in = 0;
  int64_t tokens_out = 0;
  int64_t cost_micro = 0;
  bool estimated = false;
  bool success = false;
  std::string error;  // code and message, secrets already removed
  int64_t duration_ms = 0;
  std::string model;
};
Status book(db::Session& s, const std::string& usage_id, const UsageEnd& end);

// A call that ended before it was sent (no key, data not allowed, over budget).
Status record_refusal(db::Session& s, const UsageStart& start, const std::string& error,
                      std::chrono::system_clock::time_point now);

// A German euro text of ten-thousandths: "12,50 €", "0,0050 €".
std::string euro_text(int64_t micro);

}  // namespace velkor::ai
