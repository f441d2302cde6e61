/*
 * Builds the frozen text of an expense and hashes it into the area's chain. serialize_expense
 * first validates and normalises the two fields whose stored spelling may vary, ai_confidence and
 * confirmed_at. It then writes every covered field in fixed order through CanonicalText, and
 * expense_hash links that text to the predecessor's hash. Any failure returns an error before a
 * text exists, so no hash is built from a partial record.
 */
#include "books/engine/expense_hash.h"

#include <charconv>

#include "common/timestamps.h"
#include "platform/chain/canonical_json.h"
#include "platform/chain/chain.h"

namespace velkor::books::engine {
namespace {

// Shared by every optional text field, so each one encodes null and escaping the same way.
std::string text(const std::optional<std::string>& v) { return v ? chain::canonical_json_string(*v) : "null"; }

}  // namespace

Result<std::string> serialize_expense(const ExpenseRecord& e) {
  std::string confidence = "null";
  if (e.ai_confidence) {
    double value = 0;
    const std::string& s = *e.ai_confidence;
    // The whole text must parse as a number. "0.90" passes and is rewritten by canonical_json as
    // 0.9, while "viel" or "0.9x" fail with number_invalid.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size())
      return make_error("number_invalid", "Die Sicherheit der Erkennung ist keine Zahl.", s);
    confidence = chain::canonical_json(Json(value));
  }
  std::optional<std::string> confirmed;
  if (e.confirmed_at) {
    // Normalising makes the hashed value independent of the stored spelling:
    // "2026-03-01T10:15:30Z" becomes "2026-03-01T10:15:30.000Z".
    confirmed = normalize_timestamp(*e.confirmed_at);
    if (!confirmed) return make_error("timestamp_invalid", "Der Bestätigungszeitpunkt ist ungültig.", *e.confirmed_at);
  }
  chain::CanonicalText t("velkor-ausgabe 1");
  t.field("id", text(e.id));
  t.field("workspace_id", text(e.workspace_id));
  t.field("supplier", text(e.supplier));
  t.field("supplier_id", text(e.supplier_id));
  t.field("supplier_vat_id", text(e.supplier_vat_id));
  t.field("supplier_country", text(e.supplier_country));
  t.field("invoice_number", text(e.invoice_number));
  t.field("description", text(e.description));
  t.field("expense_date", text(e.expense_date));
  t.field("gross_cents", std::to_string(e.gross_cents));
  t.field("tax_cents", std::to_string(e.tax_cents));
  t.field("net_cents", std::to_string(e.net_cents));
  t.field("tax_category", text(e.tax_category));
  // steuersatz and the integer fields are written as bare decimals, not through text().
  t.field("steuersatz", e.steuersatz ? std::to_string(*e.steuersatz) : "null");
  t.field("account_id", text(e.account_id));
  t.field("file_id", text(e.file_id));
  t.field("deductible_percent", std::to_string(e.deductible_percent));
  t.field("is_private", e.is_private ? "true" : "false");
  t.field("ist_werbekosten", e.ist_werbekosten ? "true" : "false");
  t.field("ai_extraction", e.ai_extraction.is_null() ? "null" : chain::canonical_json(e.ai_extraction));
  t.field("ai_confidence", confidence);
  t.field("confirmed_at", text(confirmed));
  t.field("reverses_id", text(e.reverses_id));
  t.field("reversal_reason", text(e.reversal_reason));
  t.field("task_id", text(e.task_id));
  t.field("event_id", text(e.event_id));
  t.field("recurring_id", text(e.recurring_id));
  t.field("recurring_due", text(e.recurring_due));
  return t.text();
}

Result<std::string> expense_hash(const ExpenseRecord& expense, const std::optional<std::string>& prev_hash) {
  auto text = serialize_expense(expense);
  if (!text) return text.error();
  return chain::link_hash(*text, prev_hash);
}

}  // namespace velkor::books::engine
