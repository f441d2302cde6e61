// The fingerprint that fixes a confirmed expense in its area's chain. The chain check
// and an auditor's tool rebuild the text below from the stored row, so its format is
// frozen: a change needs a new version line. Described for auditors in
// docs/formats/expense-chain.md.
//
// Serialisation, UTF-8, every line ending in "\n" (LF), no other line breaks:
//   line 1     velkor-ausgabe 1
//   then       name=value, one line per field, in exactly this order:
//              id workspace_id supplier supplier_id supplier_vat_id supplier_country
//              invoice_number description expense_date gross_cents tax_cents net_cents
//              tax_category steuersatz account_id file_id deductible_percent is_private
//              ist_werbekosten ai_extraction ai_confidence confirmed_at reverses_id
//              reversal_reason task_id event_id recurring_id recurring_due
// Every value is canonical JSON (platform/chain/canonical_json.h):
//   texts      JSON strings; an empty optional is null
//   integers   cents, steuersatz and deductible_percent in decimal ("-1999")
//   booleans   is_private, ist_werbekosten as true / false
//   decimal    ai_confidence as a JSON number in its shortest spelling ("0.9"), or null
//   dates      strings "YYYY-MM-DD"; confirmed_at the string of normalize_timestamp
//              (UTC, milliseconds: "2026-03-01T10:15:30.123Z")
//   JSON       ai_extraction canonical JSON (keys in byte order), or null
// Not covered: paid_on, faellig_am and notes (they stay open after confirmation),
// status (confirmed → exported), created_at, updated_at, reminders, and hash,
// prev_hash and chain_seq themselves.
//
// hash = lower-case hex SHA-256 over serialisation + prev_hash (the rule of every
// chain, platform/chain/chain.h); the chain's head is the table expense_chains.
// Pure functions; thread-safe.
#pragma once

#include <optional>
#include <string>

#include "books/engine/expense_record.h"
#include "common/result.h"

namespace velkor::books::engine {

// The text above. Errors: "number_invalid" for an ai_confidence that is no number,
// "timestamp_invalid" for a confirmed_at that is no timestamp.
Result<std::string> serialize_expense(const ExpenseRecord& expense);

// SHA-256 hex of serialize_expense(expense) + prev_hash (empty for none).
Result<std::string> expense_hash(const ExpenseRecord& expense, const std::optional<std::string>& prev_hash);

}  // namespace velkor::books::engine
