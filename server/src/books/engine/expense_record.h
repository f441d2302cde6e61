// An expense as the chain fixes it: the columns of a confirmed row that may never
// change, as plain values. Read from the database by books/expense_rows.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/json_fields.h"

namespace velkor::books::engine {

struct ExpenseRecord {
  std::string id;
  std::string workspace_id;
  std::optional<std::string> supplier;
  std::optional<std::string> supplier_id;
  std::optional<std::string> supplier_vat_id;
  std::optional<std::string> supplier_country;
  std::optional<std::string> invoice_number;
  std::optional<std::string> description;
  std::string expense_date;  // "YYYY-MM-DD"
  int64_t gross_cents = 0;
  int64_t tax_cents = 0;
  int64_t net_cents = 0;
  std::string tax_category = "standard";
  std::optional<int64_t> steuersatz;
  std::optional<std::string> account_id;
  std::optional<std::string> file_id;
  int64_t deductible_percent = 100;
  bool is_private = false;
  bool ist_werbekosten = false;
  Json ai_extraction;                        // null when none
  std::optional<std::string> ai_confidence;  // as stored: a decimal text
  std::optional<std::string> confirmed_at;   // ISO timestamp
  std::optional<std::string> reverses_id;
  std::optional<std::string> reversal_reason;
  std::optional<std::string> task_id;
  std::optional<std::string> event_id;
  std::optional<std::string> recurring_id;
  std::optional<std::string> recurring_due;
  // Chain columns, not part of the fingerprint's text.
  std::optional<std::string> hash;
  std::optional<std::string> prev_hash;
  std::optional<int64_t> chain_seq;
  std::string status;
};

}  // namespace velkor::books::engine
