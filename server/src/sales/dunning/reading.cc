/*
 * Reads the dunning inputs from the tables and turns them into engine records and the JSON the
 * procedures answer with. Both area_reminders and invoice_reminder run the overdue-invoice query
 * with their own filter and hand the rows to build. For each row, build reads the invoice's
 * payments and its area's levels, which are cached per workspace. It then asks candidate_for for
 * the next level, and keeps only invoices that get a candidate. reminder_texts and candidate_json
 * then render a kept Reminder for the letter and for the answer.
 */
#include "sales/dunning/reading.h"

#include <map>

#include "platform/db/values.h"
#include "sales/book_scope.h"
#include "sales/dunning/engine/placeholders.h"

namespace velkor::sales::dunning {
namespace {

using db::int_of;
using db::json_of;
using db::text_of;

// Empty or unparsable text gives nullopt, never an error: build skips such payments and invoices
// and leaves the issue date unset.
std::optional<CivilDate> date_of(const db::Value& v) {
  auto d = parse_date(text_of(v));
  if (!d) return std::nullopt;
  return *d;
}

// Gives "" for a non-object, a missing key or a non-text value, so a recipient of any shape never
// throws here.
std::string text_in(const Json& object, const char* key) {
  if (!object.is_object()) return {};
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The frozen recipient as the lists show it: the firm, else the person.
std::string recipient_text(const Json& r) {
  std::string company = text_in(r, "company");
  return company.empty() ? text_in(r, "name") : company;
}

// The caller appends its own filter on ?1 after the trailing space and binds today's ISO date as
// ?2, so only invoices strictly past their due date qualify. build reads the columns by position,
// row[0] id to row[9] is_cancelled, so their order must not change.
constexpr const char* kInvoiceColumns =
    "SELECT id, workspace_id, number, recipient, issue_date, due_on, owed_cents, dunning_level, status, is_cancelled "
    "FROM documents_view WHERE doc_type = 'invoice' AND status = 'finalized' AND is_cancelled = 0 "
    "AND open_cents > 0 AND due_on IS NOT NULL AND due_on < ?2 ";

// Invoices of a query over kInvoiceColumns, with their payments, levels and candidates.
Result<std::vector<Reminder>> build(db::Session& s, const db::Rows& rows, CivilDate today) {
  std::vector<Reminder> out;
  // Returning before load_base_rates means a query without rows never reads the rates and cannot
  // fail on them.
  if (rows.rows.empty()) return out;
  auto rates = load_base_rates(s);
  if (!rates) return rates.error();
  // Levels are loaded once per workspace; when an area's rows repeat that workspace, the cached
  // vector is reused instead of querying again.
  std::map<std::string, std::vector<Level>> levels_of_area;
  for (const auto& row : rows.rows) {
    Reminder r;
    r.workspace_id = text_of(row[1]);
    Invoice& inv = r.invoice;
    inv.id = text_of(row[0]);
    inv.number = text_of(row[2]);
    r.recipient = json_of(row[3]);
    inv.recipient = recipient_text(r.recipient);
    // A VAT id alone makes a firm, so a person with a VAT id counts as one too.
    inv.firm = !text_in(r.recipient, "company").empty() || !text_in(r.recipient, "vat_id").empty();
    r.recipient_email = text_in(r.recipient, "email");
    inv.issue_date = date_of(row[4]);
    auto due = date_of(row[5]);
    // An invoice whose due date does not parse is dropped without an error.
    if (!due) continue;
    inv.due_date = *due;
    inv.owed_cents = int_of(row[6]);
    inv.dunning_level = static_cast<int>(int_of(row[7]));
    inv.finalized = text_of(row[8]) == "finalized";
    inv.cancelled = int_of(row[9]) != 0;
    // Payments are read per invoice, one query per row; a payment with an unreadable date is
    // skipped.
    auto pays = s.query("SELECT paid_on, amount_cents FROM payments WHERE document_id = ?1", {inv.id});
    if (!pays) return pays.error();
    for (const auto& p : pays->rows)
      if (auto on = date_of(p[0])) inv.payments.push_back(Payment{*on, int_of(p[1])});
    auto known = levels_of_area.find(r.workspace_id);
    if (known == levels_of_area.end()) {
      auto levels = load_levels(s, r.workspace_id);
      if (!levels) return levels.error();
      known = levels_of_area.emplace(r.workspace_id, std::move(*levels)).first;
    }
    // A nullopt from candidate_for means the invoice is not due for a next level today, and it is
    // left out.
    auto c = candidate_for(inv, known->second, today, *rates);
    if (!c) continue;
    // The last level whose number equals next_level wins. When none matches, r.level stays
    // default-constructed and the texts come out empty.
    for (const Level& l : known->second)
      if (l.level == c->next_level) r.level = l;
    r.candidate = std::move(*c);
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace

// book_scope supplies the column and id to filter on, so the same query serves either scope. An
// unreadable rate fails the whole load with P0001 naming the level, rather than skipping it.
Result<std::vector<Level>> load_levels(db::Session& s, const std::string& area) {
  auto scope = book_scope(s, area);
  if (!scope) return scope.error();
  auto r = s.query(
      "SELECT level, name, days_after_due, fee_cents, interest_percent, zins_art, subject, body, active "
      "FROM dunning_levels WHERE " +
          scope->column + " = ?1 ORDER BY level",
      {scope->id});
  if (!r) return r.error();
  std::vector<Level> out;
  for (const auto& row : r->rows) {
    Level l;
    l.level = static_cast<int>(int_of(row[0]));
    l.name = text_of(row[1]);
    l.days_after_due = static_cast<int>(int_of(row[2]));
    l.fee_cents = int_of(row[3]);
    auto rate = parse_rate(text_of(row[4]));
    if (!rate) return make_error("P0001", "Mahnstufe " + std::to_string(l.level) + ": " + rate.error().message);
    l.interest = *rate;
    // Only the exact text "gesetzlich" is statutory; any other value counts as a fixed rate.
    l.statutory = text_of(row[5]) == "gesetzlich";
    l.subject = text_of(row[6]);
    l.body = text_of(row[7]);
    l.active = int_of(row[8]) != 0;
    out.push_back(std::move(l));
  }
  return out;
}

// Rates come sorted by valid_from. One unreadable date or rate fails the load, and the message
// quotes that row's valid_from text.
Result<BaseRates> load_base_rates(db::Session& s) {
  auto r = s.query("SELECT valid_from, rate_percent FROM base_interest_rates ORDER BY valid_from");
  if (!r) return r.error();
  std::vector<BaseRate> rates;
  for (const auto& row : r->rows) {
    auto from = date_of(row[0]);
    auto rate = parse_rate(text_of(row[1]));
    if (!from || !rate) return make_error("P0001", "Ein Basiszinssatz ist unlesbar: " + text_of(row[0]));
    rates.push_back(BaseRate{*from, *rate});
  }
  return BaseRates(std::move(rates));
}

Result<std::vector<Reminder>> area_reminders(db::Session& s, const std::string& area, CivilDate today) {
  // The area is bound to ?1 and today to ?2; ties on the due date are ordered by invoice number.
  auto rows = s.query(std::string(kInvoiceColumns) + "AND workspace_id = ?1 ORDER BY due_on, number",
                      {area, format_iso(today)});
  if (!rows) return rows.error();
  return build(s, *rows, today);
}

Result<std::optional<Reminder>> invoice_reminder(db::Session& s, const std::string& document_id, CivilDate today,
                                                 bool lock) {
  // The documents_fin row is locked before the view is read, so a second transaction that locks
  // the same invoice waits for this one to end.
  if (lock) {
    auto locked = s.query("SELECT id FROM documents_fin WHERE id = ?1" + s.dialect().for_update(), {document_id});
    if (!locked) return locked.error();
  }
  auto rows = s.query(std::string(kInvoiceColumns) + "AND id = ?1", {document_id, format_iso(today)});
  if (!rows) return rows.error();
  auto built = build(s, *rows, today);
  if (!built) return built.error();
  // Paid, cancelled, unfinalised and not yet overdue invoices, and those without a candidate, all
  // end here as nullopt rather than an error.
  if (built->empty()) return std::optional<Reminder>();
  return std::optional<Reminder>(std::move(built->front()));
}

// The candidate supplies open, total and fee, and the invoice supplies the number and dates.
// due_by is whatever date the caller passes.
std::pair<std::string, std::string> reminder_texts(const Reminder& r, CivilDate due_by) {
  TextValues v;
  v.number = r.invoice.number;
  v.issue_date = r.invoice.issue_date;
  v.open_cents = r.candidate.open_cents;
  v.due_date = r.invoice.due_date;
  v.total_cents = r.candidate.total_cents;
  v.fee_cents = r.candidate.fee_cents;
  v.due_by = due_by;
  const auto values = placeholder_values(v);
  return {fill_placeholders(r.level.subject, values), fill_placeholders(r.level.body, values)};
}

Json segments_json(const Interest& interest) {
  Json out = Json::array();
  for (const Segment& s : interest.segments) {
    out.push_back({{"von", format_iso(s.from)},
                   {"bis", format_iso(s.to)},
                   {"tage", s.days},
                   {"betrag_cents", s.amount_cents},
                   {"satz", format_rate(s.rate)},
                   {"zins_cents", s.interest_cents}});
  }
  return out;
}

Json candidate_json(const Reminder& r) {
  const Candidate& c = r.candidate;
  Json missing = Json::array();
  // Each half-year date lacking a base rate is listed as ISO text under basiszins_fehlt.
  for (CivilDate d : c.interest.missing_base_rates) missing.push_back(format_iso(d));
  return {{"document_id", c.document_id},
          {"workspace_id", r.workspace_id},
          {"number", c.number},
          {"recipient", c.recipient},
          {"recipient_email", r.recipient_email},
          {"issue_date", r.invoice.issue_date ? Json(format_iso(*r.invoice.issue_date)) : Json()},
          {"due_date", format_iso(c.due_date)},
          {"days_overdue", c.days_overdue},
          {"next_level", c.next_level},
          {"level_name", c.level_name},
          {"open_cents", c.open_cents},
          {"fee_cents", c.fee_cents},
          {"interest_cents", c.interest_cents},
          {"total_cents", c.total_cents},
          {"zins_art", c.statutory ? "gesetzlich" : "fest"},
          {"zins_satz", format_rate(c.rate)},
          {"zins_tage", c.days_overdue},
          {"segmente", segments_json(c.interest)},
          {"basiszins_fehlt", missing}};
}

}  // namespace velkor::sales::dunning
