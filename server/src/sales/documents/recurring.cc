/*
 * Creates the invoices of due subscriptions from the recurring_invoices table.
 * run_recurring_invoices lists the due ids in one read transaction, then gives each subscription
 * up to 12 write transactions. In each one, load_due re-reads and locks the row, and one_turn
 * makes the invoice for the run date (finalising it when asked and ready) and moves next_run on by
 * the interval. Mail goes out through send_invoice only after that write has returned, so a failed
 * mail leaves the invoice in place and only sets last_error. register_jobs runs this every hour.
 */
#include "sales/documents/recurring.h"

#include "common/crypto.h"
#include "common/encoding.h"
#include "common/json_reader.h"
#include "common/money.h"
#include "common/timestamps.h"
#include "sales/documents/engine/number_text.h"
#include "sales/documents/lifecycle.h"
#include "sales/documents/print_source.h"
#include "sales/pdf/document_pdf.h"

namespace velkor::sales::documents {
namespace {

// The fields of one recurring_invoices row as load_due reads it; lines holds the template column
// and is always an array once loaded.
struct Subscription {
  std::string id;
  std::string area;
  std::optional<std::string> contact_id;
  std::optional<std::string> company_id;
  Json lines = Json::array();
  int interval_months = 1;
  CivilDate next_run{2000, 1, 1};
  std::optional<CivilDate> ends_on;
  bool auto_finalize = false;
  bool auto_send = false;
};

// The outcome of a turn that made an invoice: the new document, whether it was finalised, and for
// a draft that could not be finalised the list of readiness problems, which one_turn writes to
// last_error.
struct Made {
  std::string document_id;
  bool finalized = false;
  std::string note;  // why it stayed a draft
};

// Re-reads the subscription under the dialect's row lock and returns empty when it is no longer
// active, not due by today, or past ends_on; the caller takes empty as the signal to stop catching
// up. An unparseable next_run is an error, but an unparseable ends_on is dropped, so the
// subscription then has no end.
Result<std::optional<Subscription>> load_due(db::Session& s, const std::string& id, CivilDate today) {
  auto r = s.query(
      "SELECT id, workspace_id, contact_id, company_id, template, interval_months, next_run, ends_on, auto_finalize, "
      "auto_send FROM recurring_invoices WHERE id = ?1 AND active = 1 AND next_run <= ?2 "
      "AND (ends_on IS NULL OR next_run <= ends_on)" +
          s.dialect().for_update(),
      {id, format_iso(today)});
  if (!r) return r.error();
  if (r->rows.empty()) return std::optional<Subscription>();
  const auto& c = r->rows[0];
  Subscription sub;
  sub.id = text_of(c[0]);
  sub.area = text_of(c[1]);
  sub.contact_id = optional_text(c[2]);
  sub.company_id = optional_text(c[3]);
  sub.lines = read_json_or_discarded(text_of(c[4]));
  if (!sub.lines.is_array()) sub.lines = Json::array();
  // A stored interval of 0 or less is read as 1 month.
  sub.interval_months = std::max<int>(1, static_cast<int>(int_of(c[5])));
  auto next = parse_date(text_of(c[6]).substr(0, 10));
  if (!next) return make_error("P0001", "Das Abo hat kein gültiges Datum der nächsten Rechnung.");
  sub.next_run = *next;
  if (auto e = optional_text(c[7]))
    if (auto d = parse_date(e->substr(0, 10))) sub.ends_on = *d;
  sub.auto_finalize = int_of(c[8]) != 0;
  // Sending is honoured only together with auto_finalize, so a subscription that makes drafts
  // never mails them.
  sub.auto_send = sub.auto_finalize && int_of(c[9]) != 0;
  return std::optional<Subscription>(sub);
}

// Turns the template lines into new items with fresh ids. Non-object entries are skipped, and
// position counts only the kept entries, so positions run 0, 1, 2 without gaps.
std::vector<ItemRow> items_of(const Json& lines) {
  std::vector<ItemRow> items;
  for (const Json& l : lines) {
    if (!l.is_object()) continue;
    ItemRow i;
    i.id = random_uuid();
    i.position = static_cast<int>(items.size());
    i.description = l.value("description", std::string());
    const Json q = l.value("quantity", Json(1));
    // A numeric quantity is kept as its JSON text (2.5 becomes "2.5"), a string is taken as it
    // stands, and anything else becomes "1".
    i.quantity = q.is_number() ? q.dump() : q.is_string() ? q.get<std::string>() : "1";
    i.unit = l.value("unit", std::string("Stück"));
    const Json p = l.value("unit_price_net_cents", Json(0));
    // Only an integer price is accepted; 12.5 or the string "1250" gives 0 cents.
    i.unit_price_net_cents = Cents(p.is_number_integer() ? p.get<int64_t>() : 0);
    i.discount_percent = "0";
    i.tax_category = l.value("tax_category", std::string("standard"));
    items.push_back(std::move(i));
  }
  return items;
}

// One turn of a subscription: the invoice of its run date (unless it exists) and
// the next run date. Runs inside the caller's transaction.
Result<std::optional<Made>> one_turn(db::Session& s, const Clock& clock, const Subscription& sub) {
  const std::string now = iso_timestamp(clock.now());
  const std::string run = format_iso(sub.next_run);
  std::optional<Made> made;
  // An invoice already recorded for this run date is not made again. The date still moves on
  // below, and made stays empty, so nothing is counted or sent for it.
  auto existing = s.query("SELECT id FROM documents_fin WHERE recurring_id = ?1 AND recurring_run = ?2", {sub.id, run});
  if (!existing) return existing.error();
  if (existing->rows.empty()) {
    auto area = load_area(s, sub.area);
    if (!area) return area.error();
    DocumentRow d;
    d.id = random_uuid();
    d.workspace_id = sub.area;
    d.doc_type = "invoice";
    d.contact_id = sub.contact_id;
    d.company_id = sub.company_id;
    // The invoice is dated the day it is made, and the run date it covers becomes its delivery
    // date.
    d.issue_date = civil_date_at(clock.now());
    d.delivery_date = sub.next_run;
    d.payment_terms = area->company.default_payment_terms;
    if (auto st = insert_document(s, d, now, std::nullopt, sub.id, run); !st) return st.error();
    if (auto st = insert_items(s, sub.area, d.id, items_of(sub.lines), now); !st) return st.error();
    auto totals = recalculate(s, clock, d, *area);
    if (!totals) return totals.error();
    made = Made{d.id, false, ""};
    if (sub.auto_finalize) {
      // The reload happens after recalculate, so readiness checks the row as stored, with its
      // totals, rather than the local d.
      auto reloaded = load_document(s, d.id);
      if (!reloaded) return reloaded.error();
      auto ready = readiness(s, *reloaded, *area);
      if (!ready) return ready.error();
      if (ready->ready) {
        auto done = finalize(s, clock, d.id);
        if (!done) return done.error();
        made->finalized = true;
      } else {
        std::string list;
        // The problems are joined by single spaces into one note, which the update below stores as
        // last_error.
        for (const auto& p : ready->problems) list += (list.empty() ? "" : " ") + p;
        made->note = "Als Entwurf angelegt, nicht festgeschrieben: " + list;
      }
    }
  }
  // Example: with a monthly interval and ends_on one month after next_run, next equals ends_on, is
  // not after it, and active stays 1. With a three-month interval next passes ends_on and the
  // subscription is set inactive.
  const CivilDate next = add_months(sub.next_run, sub.interval_months);
  const bool ended = sub.ends_on && next > *sub.ends_on;
  auto up = s.query(
      "UPDATE recurring_invoices SET next_run = ?2, active = ?3, last_run_at = ?4, last_error = ?5, updated_at = ?4 "
      "WHERE id = ?1",
      {sub.id, format_iso(next), static_cast<int64_t>(ended ? 0 : 1), now,
       made && !made->note.empty() ? db::Value(made->note) : db::Value(nullptr)});
  if (!up) return up.error();
  return made;
}

// Mails a finalised invoice. The view row (recipient, number, issuer, amounts) and the print
// source are read in one read transaction; the PDF is rendered and mailed after that transaction.
Status send_invoice(db::Database& database, auth::Mailer& mailer, const std::string& document_id) {
  Json row;
  std::optional<PrintSource> print;
  auto st = database.read([&](db::Session& s) -> Status {
    auto r = view_row(s, document_id);
    if (!r) return r.error();
    row = *r;
    auto source = load_print_source(s, document_id, std::nullopt);
    if (!source) return source.error();
    print = std::move(*source);
    return ok_status();
  });
  if (!st) return st;
  const Json recipient = row.value("recipient", Json::object());
  const std::string to = recipient.is_object() ? recipient.value("email", std::string()) : std::string();
  // Without an address nothing is rendered, and the caller stores this message in last_error.
  if (to.empty()) return make_error("mail_failed", "Nicht versendet: Der Empfänger hat keine E-Mail-Adresse.");
  const std::string number = row.value("number", std::string());
  const std::string name = recipient.value("name", recipient.value("company", std::string()));
  const Json issuer = row.value("issuer", Json::object());
  std::string due = row.value("due_on", std::string());
  // A due_on that does not parse goes into the text unchanged.
  if (auto d = parse_date(due)) due = format_german(*d);
  auth::Mail mail;
  mail.to = to;
  mail.subject = "Rechnung " + number;
  mail.text = "Hallo" + (name.empty() ? std::string() : " " + name) + ",\n\nhier ist die Rechnung " + number +
              " über " + format_eur(Cents(row.value("total_gross_cents", int64_t{0}))) + ", fällig am " + due +
              ".\n\nViele Grüße\n" + issuer.value("name", std::string());
  mail.html = "<p>" + markup_escape(mail.text) + "</p>";
  // The text is escaped first, then each newline becomes <br>. The next search starts at p + 4
  // because "<br>" is four characters long, so the inserted tag is never searched again.
  for (size_t p = mail.html.find('\n'); p != std::string::npos; p = mail.html.find('\n', p + 4))
    mail.html.replace(p, 1, "<br>");
  if (issuer.contains("name") && issuer["name"].is_string()) mail.from_name = issuer["name"].get<std::string>();
  auto pdf = pdf::document_pdf(print->print);
  if (!pdf)
    return make_error("mail_failed", "Nicht versendet: Das PDF ließ sich nicht erzeugen. " + pdf.error().message);
  mail.attachments.push_back({number + ".pdf", "application/pdf", std::move(*pdf)});
  return mailer.send(mail);
}

}  // namespace

Result<RecurringRun> run_recurring_invoices(db::Database& database, const Clock& clock, auth::Mailer* mailer) {
  const CivilDate today = civil_date_at(clock.now());
  std::vector<std::string> due;
  // The due list is fixed once at the start. load_due checks each id again inside its own turn, so
  // a subscription that was changed or finished in the meantime just yields no work.
  auto listed = database.read([&](db::Session& s) -> Status {
    auto r = s.query(
        "SELECT id FROM recurring_invoices WHERE active = 1 AND next_run <= ?1 "
        "AND (ends_on IS NULL OR next_run <= ends_on) ORDER BY next_run, id",
        {format_iso(today)});
    if (!r) return r.error();
    for (const auto& row : r->rows) due.push_back(text_of(row[0]));
    return ok_status();
  });
  if (!listed) return listed.error();

  RecurringRun out;
  for (const std::string& id : due) {
    // Each pass handles one run date in its own transaction. Example: a monthly subscription three
    // months behind makes three invoices, and on the fourth pass load_due sees next_run after
    // today and returns empty. Any dates beyond 12 are left for the next call.
    for (int turn = 0; turn < 12; ++turn) {
      std::optional<Made> made;
      bool more = false;
      bool send = false;
      auto st = database.write([&](db::Session& s) -> Status {
        auto sub = load_due(s, id, today);
        if (!sub) return sub.error();
        if (!*sub) return ok_status();  // done meanwhile, or no longer due
        auto result = one_turn(s, clock, **sub);
        if (!result) return result.error();
        made = *result;
        send = (*sub)->auto_send;
        more = true;
        return ok_status();
      });
      // The message is stored by a separate write whose own result is ignored. This subscription
      // gets no more turns in this call, and the run as a whole still succeeds.
      if (!st) {
        ++out.failed;
        (void)database.write([&](db::Session& s) -> Status {
          auto r = s.query("UPDATE recurring_invoices SET last_error = ?2, last_run_at = ?3 WHERE id = ?1",
                           {id, st.error().message, iso_timestamp(clock.now())});
          if (!r) return r.error();
          return ok_status();
        });
        break;
      }
      if (!more) break;
      // Only a newly made invoice is counted, not a run date whose invoice already existed.
      if (made) ++out.made;
      // Sending follows the committed turn, so a failed mail never undoes the invoice. A missing
      // mailer is handled like a failed send and recorded the same way.
      if (made && made->finalized && send) {
        Status sent = mailer
                          ? send_invoice(database, *mailer, made->document_id)
                          : Status(make_error("mail_failed", "Nicht versendet: Es ist kein Mailversand eingerichtet."));
        if (sent) {
          ++out.sent;
        } else {
          (void)database.write([&](db::Session& s) -> Status {
            auto r = s.query("UPDATE recurring_invoices SET last_error = ?2 WHERE id = ?1", {id, sent.error().message});
            if (!r) return r.error();
            return ok_status();
          });
        }
      }
    }
  }
  return out;
}

// The mailer is fetched on every run and may be null, in which case invoices are still made. A
// context without a database makes the job do nothing, and only a failure to list the due
// subscriptions makes it return an error.
void register_jobs(jobs::Scheduler& scheduler, std::function<auth::Mailer*()> mailer) {
  scheduler.add(jobs::Job{"abo_rechnungen", jobs::Schedule::every(std::chrono::hours(1)),
                          [mailer](const jobs::JobContext& ctx) -> Status {
                            if (!ctx.database) return ok_status();
                            auto run = run_recurring_invoices(*ctx.database, ctx.clock, mailer());
                            if (!run) return run.error();
                            return ok_status();
                          }});
}

}  // namespace velkor::sales::documents
