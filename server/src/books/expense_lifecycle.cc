/*
 * Confirms, reverses and verifies expenses against the area's hash chain. confirm_expense and
 * reverse_expense both lock the row, check it and stamp confirmed_at, then call chain_record for
 * the sequence, predecessor and hash. After that they store the row, advance the chain head and
 * record the tax bookings; the head advances only after the row holding that hash is written.
 * check_expense_chain reloads every confirmed row in chain order and gives chain::check one link
 * per row, with a callback that rebuilds its text.
 */
#include "books/expense_lifecycle.h"

#include "books/engine/amounts.h"
#include "books/engine/expense_hash.h"
#include "books/expense_rows.h"
#include "books/tax/tax_bookings.h"
#include "common/crypto.h"
#include "common/dates.h"
#include "common/money.h"
#include "common/timestamps.h"
#include "common/vat_id.h"
#include "platform/chain/chain.h"
#include "platform/db/values.h"

namespace velkor::books {
namespace {

bool is_confirmed(const engine::ExpenseRecord& e) { return e.confirmed_at.has_value(); }

// Links the record into the area's chain: head locked, hash over the record and the
// head's hash, head advanced. The record's chain fields are filled.
Status chain_record(db::Session& s, engine::ExpenseRecord& e) {
  auto head = chain::lock_head(s, kExpenseChains, e.workspace_id);
  if (!head) return head.error();
  // Sequence and predecessor are set before hashing. prev_hash is not one of the text's fields;
  // expense_hash appends it to the text.
  e.chain_seq = head->next_seq();
  e.prev_hash = head->last_hash;
  auto hash = engine::expense_hash(e, e.prev_hash);
  if (!hash) return make_error("P0001", hash.error().message, hash.error().detail);
  e.hash = *hash;
  return ok_status();
}

std::string label_of(const engine::ExpenseRecord& e) {
  // Falls back from supplier to description to "ohne Lieferant"; an unparsable date is shown as
  // stored.
  std::string who = e.supplier.value_or(e.description.value_or("ohne Lieferant"));
  std::string date = e.expense_date;
  if (auto d = parse_date(e.expense_date)) date = format_german(*d);
  return "„" + who + "“ vom " + date + " über " + format_eur(Cents(e.gross_cents));
}

}  // namespace

Result<Json> confirm_expense(db::Session& s, const Clock& clock, const std::string& expense_id) {
  auto loaded = load_expense(s, expense_id, /*lock=*/true);
  if (!loaded) return loaded.error();
  engine::ExpenseRecord e = loaded->record;
  // Every refusal comes before any chain access, so a refused call leaves the head and the row
  // untouched.
  if (is_confirmed(e)) return make_error("P0001", "Diese Ausgabe ist bereits bestätigt.");
  if (loaded->deleted_at) return make_error("P0001", "Diese Ausgabe liegt im Papierkorb.");
  if (e.gross_cents == 0) return make_error("P0001", "Ohne Betrag lässt sich nichts bestätigen.");
  // The rate is looked up for the category on the expense date, not on the confirmation date.
  auto rate = rate_on(s, e.workspace_id, e.tax_category, e.expense_date);
  if (!rate) return rate.error();
  auto problems = engine::plausibility_problems(e.net_cents, e.tax_cents, e.gross_cents, *rate);
  if (!problems.empty()) {
    std::string text = "Die Zahlen gehen nicht auf:";
    for (const auto& p : problems) text += " " + p;
    return make_error("P0001", text);
  }
  // The buyer owes the tax on a §13b purchase and an acquisition: the supplier's
  // number is what the return names, so a malformed one stops the booking.
  if ((e.tax_category == "reverse_charge" || e.tax_category == "intra_community_acquisition") && e.supplier_vat_id)
    if (auto refused = vat_id_blocking_error(*e.supplier_vat_id)) return make_error("P0001", *refused);

  const std::string now = iso_timestamp(clock.now());
  // confirmed_at is set before chain_record because it is one of the hashed fields.
  e.confirmed_at = normalize_timestamp(now);
  e.status = "confirmed";
  if (auto st = chain_record(s, e); !st) return st.error();
  // prev_hash is bound as SQL NULL for the first row of a chain.
  auto up = s.query(
      "UPDATE expenses SET status = 'confirmed', confirmed_at = ?2, hash = ?3, prev_hash = ?4, chain_seq = ?5, "
      "updated_at = ?6 WHERE id = ?1",
      {e.id, *e.confirmed_at, *e.hash, e.prev_hash ? db::Value(*e.prev_hash) : db::Value(nullptr), *e.chain_seq, now});
  if (!up) return up.error();
  if (auto st = chain::advance_head(s, kExpenseChains, e.workspace_id, *e.chain_seq, *e.hash); !st) return st.error();
  if (auto st = tax::record_expense(s, clock, e.id); !st) return st.error();
  return expense_json(s, e.id);
}

Result<Json> reverse_expense(db::Session& s, const Clock& clock, const std::string& expense_id,
                             const std::optional<std::string>& reason) {
  auto loaded = load_expense(s, expense_id, /*lock=*/true);
  if (!loaded) return loaded.error();
  const engine::ExpenseRecord& original = loaded->record;
  if (!is_confirmed(original))
    return make_error("P0001", "Nur bestätigte Ausgaben bekommen eine Gegenbuchung — diese lässt sich noch ändern.");
  if (original.reverses_id) return make_error("P0001", "Eine Gegenbuchung lässt sich nicht noch einmal umkehren.");
  auto done = s.query("SELECT 1 FROM expenses WHERE reverses_id = ?1", {expense_id});
  if (!done) return done.error();
  if (!done->rows.empty())
    return make_error(
        "P0001", "Zu dieser Ausgabe gibt es schon eine Gegenbuchung — eine zweite würde die Korrektur verdoppeln.");

  const std::string now = iso_timestamp(clock.now());
  // Copies every other field of the original, such as supplier, account, tax category and
  // deductible share. Gross 11900 becomes -11900, and tax and net are negated the same way.
  engine::ExpenseRecord c = original;
  c.id = random_uuid();
  c.expense_date = format_iso(civil_date_at(clock.now()));
  c.gross_cents = -original.gross_cents;
  c.tax_cents = -original.tax_cents;
  c.net_cents = -original.net_cents;
  c.reverses_id = original.id;
  c.reversal_reason = reason;
  // Extraction and the recurring, task and event links stay with the original only and are cleared
  // on the counter-entry.
  c.ai_extraction = Json();
  c.ai_confidence = std::nullopt;
  c.recurring_id = std::nullopt;
  c.recurring_due = std::nullopt;
  c.task_id = std::nullopt;
  c.event_id = std::nullopt;
  c.confirmed_at = normalize_timestamp(now);
  c.status = "confirmed";
  if (auto st = chain_record(s, c); !st) return st.error();
  // The counter-entry is inserted already confirmed, whereas confirmation updates an existing row.
  if (auto st = insert_confirmed(s, c, now); !st) return st.error();
  if (auto st = chain::advance_head(s, kExpenseChains, c.workspace_id, *c.chain_seq, *c.hash); !st) return st.error();
  if (auto st = tax::record_expense(s, clock, c.id); !st) return st.error();
  return expense_json(s, c.id);
}

Result<Json> check_expense_chain(db::Session& s, const std::string& area) {
  // Sorting by chain_seq, then confirmed_at and id, gives a fixed order even for rows that share a
  // sequence.
  auto ids = s.query(
      "SELECT id FROM expenses WHERE workspace_id = ?1 AND confirmed_at IS NOT NULL ORDER BY chain_seq, "
      "confirmed_at, id",
      {area});
  if (!ids) return ids.error();
  std::vector<engine::ExpenseRecord> records;
  for (const auto& row : ids->rows) {
    auto e = load_expense(s, db::text_of(row[0]));
    if (!e) return e.error();
    records.push_back(e->record);
  }
  std::vector<chain::Link> links;
  for (const auto& e : records)
    links.push_back(chain::Link{e.id, label_of(e), e.hash, e.prev_hash, [&e] { return engine::serialize_expense(e); }});
  chain::Report report = chain::check(links);
  // intakt and geprueft come from the report, ausgaben is the number of confirmed rows, and bruch
  // stays null when no break is found.
  Json out{{"intakt", report.intact()}, {"geprueft", report.checked}, {"ausgaben", links.size()}, {"bruch", nullptr}};
  if (report.first_break) {
    const auto& b = *report.first_break;
    out["bruch"] =
        Json{{"expense_id", b.id}, {"label", links[b.index].label}, {"code", b.code}, {"message", b.message}};
  }
  return out;
}

}  // namespace velkor::books
