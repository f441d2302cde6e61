/*
 * Assembles the ReminderLetter record that the PDF code renders, either from a stored dunning run
 * or from a live reminder candidate for a preview. Both paths load the invoice's print document
 * through the documents print source and add the reminder figures. Stored interest segments are
 * read back from JSON, while preview segments come from the candidate through segments_json, so
 * both use the same key names.
 */
#include "sales/dunning/letter.h"

#include "common/timestamps.h"
#include "platform/db/values.h"
#include "sales/documents/print_source.h"

namespace velkor::sales::dunning {
namespace {

using db::int_of;
using db::text_of;

std::vector<pdf::ClaimInterest> claim_interest(const Json& segments) {
  std::vector<pdf::ClaimInterest> out;
  // A non-array value, including a null column read with its array default, gives no interest
  // lines.
  if (!segments.is_array()) return out;
  for (const Json& s : segments) {
    auto from = parse_date(s.value("von", ""));
    auto to = parse_date(s.value("bis", ""));
    // A segment without a parseable "von" or "bis" date is skipped; the other keys default to zero
    // or an empty rate text.
    if (!from || !to) continue;
    out.push_back(pdf::ClaimInterest{*from, *to, s.value("tage", 0), s.value("betrag_cents", int64_t{0}),
                                     s.value("satz", ""), s.value("zins_cents", int64_t{0})});
  }
  return out;
}

Result<pdf::PrintDocument> invoice_print(db::Session& s, const std::string& document_id) {
  auto source = documents::load_print_source(s, document_id, std::nullopt);
  if (!source) return source.error();
  return std::move(source->print);
}

}  // namespace

Result<Run> load_run(db::Session& s, const std::string& run_id) {
  auto r = s.query(
      "SELECT id, workspace_id, document_id, number, recipient_email, subject, body, level, created_at, sent_at "
      "FROM dunning_runs WHERE id = ?1",
      {run_id});
  if (!r) return r.error();
  // An unknown id is reported as "P0001", the code the function handlers answer with 422.
  if (r->rows.empty()) return make_error("P0001", "Diesen Mahnlauf gibt es nicht.");
  const auto& row = r->rows[0];
  Run run;
  run.id = text_of(row[0]);
  run.workspace_id = text_of(row[1]);
  run.document_id = text_of(row[2]);
  run.number = text_of(row[3]);
  run.recipient_email = text_of(row[4]);
  run.subject = text_of(row[5]);
  run.body = text_of(row[6]);
  run.level = static_cast<int>(int_of(row[7]));
  run.created_at = text_of(row[8]);
  // A run counts as sent exactly when its sent_at column reads back as non-empty text.
  run.sent = !text_of(row[9]).empty();
  return run;
}

Result<pdf::ReminderLetter> run_letter(db::Session& s, const std::string& run_id) {
  auto r = s.query(
      "SELECT document_id, level_name, created_at, due_by, body, open_cents, fee_cents, interest_segments, "
      "total_cents FROM dunning_runs WHERE id = ?1",
      {run_id});
  if (!r) return r.error();
  if (r->rows.empty()) return make_error("P0001", "Diesen Mahnlauf gibt es nicht.");
  const auto& row = r->rows[0];
  // The invoice's print document is loaded first, so a failure there stops the letter before any
  // run field is parsed.
  auto print = invoice_print(s, text_of(row[0]));
  if (!print) return print.error();
  auto created = parse_timestamp(text_of(row[2]));
  auto due_by = parse_date(text_of(row[3]));
  // An unparseable created_at or due_by is reported as an incomplete run rather than as a parse
  // error.
  if (!created || !due_by) return make_error("P0001", "Der Mahnlauf ist unvollständig gespeichert.");
  pdf::ReminderLetter l;
  l.invoice = std::move(*print);
  l.level_name = text_of(row[1]);
  // The letter date is the calendar day of the run's creation timestamp, so reprinting later keeps
  // the original date.
  l.letter_date = civil_date_at(*created);
  l.due_by = *due_by;
  l.text = text_of(row[4]);
  l.open_cents = int_of(row[5]);
  l.fee_cents = int_of(row[6]);
  l.interest = claim_interest(db::json_of(row[7], Json::array()));
  l.total_cents = int_of(row[8]);
  l.created = text_of(row[2]);
  return l;
}

Result<pdf::ReminderLetter> preview_letter(db::Session& s, const Reminder& r, CivilDate today, CivilDate due_by) {
  auto print = invoice_print(s, r.invoice.id);
  if (!print) return print.error();
  pdf::ReminderLetter l;
  l.invoice = std::move(*print);
  l.level_name = r.candidate.level_name;
  l.letter_date = today;
  l.due_by = due_by;
  // The preview body is rendered from the candidate for the chosen deadline, taking only the text
  // half of reminder_texts.
  l.text = reminder_texts(r, due_by).second;
  l.open_cents = r.candidate.open_cents;
  l.fee_cents = r.candidate.fee_cents;
  l.interest = claim_interest(segments_json(r.candidate.interest));
  l.total_cents = r.candidate.total_cents;
  return l;
}

}  // namespace velkor::sales::dunning
