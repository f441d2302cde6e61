/*
 * Moves sales documents through their lifecycle. Drafts get their totals recalculated and stored,
 * and readiness reports what would block finalisation. finalize freezes a draft by fixing its
 * dates, totals and parties, drawing a number from a locked number range and linking a hash to the
 * area's chain. cancel and quote_to_invoice build new documents from existing ones and hand them
 * to finalize or recalculate. The chain head and the number range row stay locked until commit, so
 * finalisations in one area or on one range run one after the other.
 */
#include "sales/documents/lifecycle.h"

#include "books/tax/tax_bookings.h"
#include "common/crypto.h"
#include "common/timestamps.h"
#include "platform/chain/chain_head.h"
#include "sales/documents/einvoice_checks.h"
#include "sales/documents/engine/finalization_hash.h"
#include "sales/documents/engine/kinds.h"
#include "sales/documents/engine/number_text.h"
#include "sales/documents/engine/numbering.h"
#include "sales/documents/print_source.h"

namespace velkor::sales::documents {
namespace {

// recalculate returns this for any document that is no longer a draft; it carries a different code
// from the P0001 refusals elsewhere.
Error frozen_error() {
  return make_error("42501",
                    "Dieser Beleg ist finalisiert und lässt sich nicht mehr ändern — Korrektur nur per Storno.");
}

// Each area's documents form one chain.
constexpr chain::HeadTable kDocumentChains{"document_chains", "workspace_id"};

CivilDate today(const Clock& clock) { return civil_date_at(clock.now()); }

// The document's own kind pattern, when it is an own kind of the area.
Result<std::optional<std::string>> own_kind_pattern(db::Session& s, const std::string& area, const std::string& key) {
  // The outer result carries query errors. An empty optional means the key is no own kind of the
  // area, and a row whose pattern is null reads the same way.
  auto r = s.query("SELECT number_pattern FROM document_types WHERE workspace_id = ?1 AND key = ?2", {area, key});
  if (!r) return r.error();
  if (r->rows.empty()) return std::optional<std::string>();
  return optional_text(r->rows[0][0]);
}

// Holds the locked range's id next to the row that engine::next_number works on.
struct Range {
  std::string id;
  engine::NumberRangeRow row;
};

// Finds or makes the range of the kind and year and locks its row until commit, so
// that concurrent finalisations on one range wait for each other.
Result<Range> lock_range(db::Session& s, const AreaContext& area, const std::string& doc_type, int year,
                         const std::string& now) {
  // A doc_type that is neither built in nor an own kind with a pattern is refused before any range
  // is touched.
  auto kind_pattern = own_kind_pattern(s, area.area_id, doc_type);
  if (!kind_pattern) return kind_pattern.error();
  const bool built_in = engine::find_built_in_kind(doc_type) != nullptr;
  if (!built_in && !*kind_pattern)
    return make_error("P0001", "Diesen Belegtyp gibt es in diesem Bereich nicht (mehr).", doc_type);

  // Areas without a company always number on their own. Otherwise own_range chooses between an
  // area range (bereich_id set) and a company-wide one (bereich_id null).
  const bool own = area.own_range || !area.company_id;
  // Pattern precedence starts with the type's default. An own kind's pattern replaces it, and for
  // built-in types so does the company range row of that year, if one exists.
  std::string company_pattern = engine::default_pattern(doc_type);
  if (!built_in && *kind_pattern) company_pattern = **kind_pattern;
  if (built_in && area.company_id) {
    auto r = s.query(
        "SELECT pattern FROM number_ranges WHERE unternehmen_id = ?1 AND bereich_id IS NULL AND "
        "doc_type = ?2 AND year = ?3",
        {*area.company_id, doc_type, static_cast<int64_t>(year)});
    if (!r) return r.error();
    if (!r->rows.empty()) company_pattern = text_of(r->rows[0][0]);
  }
  // The area prefix is folded into the pattern only for area ranges, and only when the prefix is
  // not empty.
  const std::string pattern =
      own && !area.prefix.empty() ? engine::area_pattern(area.prefix, company_pattern) : company_pattern;
  db::Value company = area.company_id ? db::Value(*area.company_id) : db::Value(nullptr);
  db::Value bereich = own ? db::Value(area.area_id) : db::Value(nullptr);
  // Creates the range with current_value and startwert 0 if it is absent. An existing row keeps
  // its stored pattern, so the pattern computed here only shapes new ranges.
  auto ins = s.query(
      "INSERT INTO number_ranges (id, workspace_id, unternehmen_id, bereich_id, doc_type, year, pattern, "
      "current_value, startwert, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 0, 0, ?8) ON CONFLICT DO NOTHING",
      {random_uuid(), area.area_id, company, bereich, doc_type, static_cast<int64_t>(year), pattern, now});
  if (!ins) return ins.error();
  std::string where = own ? "bereich_id = ?1" : "unternehmen_id = ?1 AND bereich_id IS NULL";
  // Locks the row just ensured; the where clause mirrors the choice between own and company range
  // made above.
  auto r = s.query("SELECT id, pattern, current_value, startwert FROM number_ranges WHERE " + where +
                       " AND doc_type = ?2 AND year = ?3" + s.dialect().for_update(),
                   {own ? area.area_id : *area.company_id, doc_type, static_cast<int64_t>(year)});
  if (!r) return r.error();
  if (r->rows.empty()) return make_error("P0001", "Der Nummernkreis ließ sich nicht anlegen.");
  Range range;
  range.id = text_of(r->rows[0][0]);
  range.row.id = range.id;
  range.row.doc_type = doc_type;
  range.row.year = year;
  range.row.pattern = text_of(r->rows[0][1]);
  range.row.current_value = int_of(r->rows[0][2]);
  range.row.startwert = int_of(r->rows[0][3]);
  // Own kinds number with the pattern their kind has now.
  if (!built_in && *kind_pattern)
    range.row.pattern =
        own && !area.prefix.empty() ? engine::area_pattern(area.prefix, **kind_pattern) : **kind_pattern;
  return range;
}

Result<std::string> issue_number(db::Session& s, const AreaContext& area, const std::string& doc_type, int year,
                                 const std::string& now) {
  auto range = lock_range(s, area, doc_type, year, now);
  if (!range) return range.error();
  // When engine::next_number refuses, its message and detail are kept but the code becomes P0001.
  auto next = engine::next_number(range->row);
  if (!next) return make_error("P0001", next.error().message, next.error().detail);
  // Two ranges with the same pattern would print the same number: refuse instead.
  auto taken = area.company_id ? s.query(
                                     "SELECT 1 FROM documents_fin d JOIN workspaces w ON w.id = d.workspace_id "
                                     "WHERE d.number = ?1 AND w.unternehmen_id = ?2",
                                     {next->number, *area.company_id})
                               : s.query("SELECT 1 FROM documents_fin WHERE number = ?1 AND workspace_id = ?2",
                                         {next->number, area.area_id});
  if (!taken) return taken.error();
  if (!taken->rows.empty())
    return make_error("P0001", "Die Nummer " + next->number +
                                   " ist schon vergeben — gib diesem Nummernkreis ein eigenes Muster "
                                   "(Einstellungen → Nummernkreise).");
  // The counter advances only after the duplicate check passes, so a refused number leaves
  // current_value as it was.
  auto up = s.query("UPDATE number_ranges SET current_value = ?2, updated_at = ?3 WHERE id = ?1",
                    {range->id, next->current_value, now});
  if (!up) return up.error();
  return next->number;
}

Status write_totals(db::Session& s, const DocumentRow& d, const engine::DocumentTotals& t, const std::string& now) {
  for (const auto& line : t.lines) {
    // Only lines whose stored net differs are updated, so an unchanged line costs no write.
    auto r = s.query("UPDATE document_items SET line_net_cents = ?2 WHERE id = ?1 AND line_net_cents <> ?2",
                     {line.item_id, line.line_net_cents.value()});
    if (!r) return r.error();
  }
  // The document row gets the totals, the tax groups as JSON text and the legal notes as a JSON
  // array.
  Json notes = t.legal_notes;
  auto r = s.query(
      "UPDATE documents_fin SET total_net_cents = ?2, total_tax_cents = ?3, total_gross_cents = ?4, tax_groups = ?5, "
      "legal_notes = ?6, updated_at = ?7 WHERE id = ?1",
      {d.id, t.total_net_cents.value(), t.total_tax_cents.value(), t.total_gross_cents.value(),
       engine::tax_groups_to_json(t.tax_groups).dump(), notes.dump(), now});
  if (!r) return r.error();
  return ok_status();
}

// Copies the computed figures onto the in-memory row and items without touching the database. Each
// item takes the net of the line with its id; items without a matching line keep their old value.
void apply_totals(DocumentRow& d, std::vector<ItemRow>& items, const engine::DocumentTotals& t) {
  d.total_net_cents = t.total_net_cents;
  d.total_tax_cents = t.total_tax_cents;
  d.total_gross_cents = t.total_gross_cents;
  d.tax_groups = t.tax_groups;
  d.legal_notes = t.legal_notes;
  for (auto& item : items)
    for (const auto& line : t.lines)
      if (line.item_id == item.id) item.line_net_cents = line.line_net_cents;
}

// Loads the area's rate rows and runs the engine. An engine refusal keeps its message and detail,
// but its code such as rate_missing becomes P0001.
Result<engine::DocumentTotals> compute(db::Session& s, const DocumentRow& d, const std::vector<ItemRow>& items,
                                       const AreaContext& area) {
  auto rates = load_tax_rates(s, area);
  if (!rates) return rates.error();
  auto totals = engine::calculate_totals(d, items, *rates, area.company);
  if (!totals) return make_error("P0001", totals.error().message, totals.error().detail);
  return totals;
}

}  // namespace

Result<engine::DocumentTotals> recalculate(db::Session& s, const Clock& clock, const DocumentRow& d,
                                           const AreaContext& area) {
  if (d.status != "draft") return frozen_error();
  auto items = load_items(s, d.id);
  if (!items) return items.error();
  auto totals = compute(s, d, *items, area);
  if (!totals) return totals.error();
  if (auto st = write_totals(s, d, *totals, iso_timestamp(clock.now())); !st) return st.error();
  return totals;
}

Result<engine::Readiness> readiness(db::Session& s, const DocumentRow& doc, const AreaContext& area) {
  // Works on a copy, so for a draft the computed totals feed the checks without being written.
  DocumentRow d = doc;
  auto items = load_items(s, d.id);
  if (!items) return items.error();
  Json recipient = d.recipient;
  Json issuer = d.issuer;
  // Drafts are checked against the contact's current recipient and the area's issuer; finalised
  // documents keep the parties stored when they were finalised.
  if (d.status == "draft") {
    auto totals = compute(s, d, *items, area);
    // A calculation that fails is reported as a single problem, not as an error.
    if (!totals) {
      engine::Readiness r;
      r.problems.push_back(totals.error().message);
      return r;
    }
    apply_totals(d, items.value(), *totals);
    auto current = current_recipient(s, d);
    if (!current) return current.error();
    recipient = *current;
    issuer = area.issuer;
  }
  engine::Readiness r = engine::check_invoice_ready(d, *items, issuer, recipient, area.company);
  add_einvoice_checks(d, *items, issuer, recipient, r);
  // ready is set only after both the invoice checks and the e-invoice checks have added their
  // problems.
  r.ready = r.problems.empty();
  return r;
}

Result<DocumentRow> finalize(db::Session& s, const Clock& clock, const std::string& document_id,
                             const FinalizeOptions& options) {
  // The document is loaded with its lock before the status check, so two finalisations of one
  // draft cannot both see it as a draft.
  auto loaded = load_document(s, document_id, /*lock=*/true);
  if (!loaded) return loaded.error();
  DocumentRow d = *loaded;
  if (d.status != "draft") return make_error("P0001", "Dieser Beleg ist bereits finalisiert.");
  auto area = load_area(s, d.workspace_id);
  if (!area) return area.error();
  const std::string now = iso_timestamp(clock.now());

  // The head of the area's chain, locked until commit.
  auto head = chain::lock_head(s, kDocumentChains, d.workspace_id);
  if (!head) return head.error();
  // seq and prev are taken now and written with the document and the advanced head at the end.
  const int64_t seq = head->next_seq();
  const std::optional<std::string> prev = head->last_hash;

  // A missing issue date becomes today before the totals are computed, so that date picks the rate
  // when no delivery date is set.
  if (!d.issue_date) d.issue_date = today(clock);
  if (!d.due_date) {
    // Payment days default to 14 and are clamped to 0..365. An issue date of 2026-03-02 with no
    // setting gives a due date of 2026-03-16, and a setting of 400 counts as 365.
    const int days = std::clamp(area->company.default_payment_days.value_or(14), 0, 365);
    d.due_date = add_days(*d.issue_date, days);
  }
  auto items = load_items(s, d.id);
  if (!items) return items.error();
  auto totals = compute(s, d, *items, *area);
  if (!totals) return totals.error();
  apply_totals(d, items.value(), *totals);
  // Parties given in options win, as when cancel passes the original's. Otherwise the current
  // recipient and the area's issuer are frozen into the document.
  if (options.recipient) {
    d.recipient = *options.recipient;
  } else {
    auto recipient = current_recipient(s, d);
    if (!recipient) return recipient.error();
    d.recipient = *recipient;
  }
  d.issuer = options.issuer ? *options.issuer : area->issuer;
  engine::Readiness ready = engine::check_invoice_ready(d, *items, d.issuer, d.recipient, area->company);
  add_einvoice_checks(d, *items, d.issuer, d.recipient, ready);
  // check_ready false skips the refusal, though the checks still run; the problems are joined with
  // single spaces.
  if (options.check_ready && !ready.problems.empty()) {
    std::string list;
    for (const auto& p : ready.problems) list += (list.empty() ? "" : " ") + p;
    // Only tax documents owe the invoice's mandatory data; a quote simply lacks something.
    const char* lead = engine::is_tax_document(d.doc_type)
                           ? "Noch nicht finalisierbar — Pflichtangaben nach §14 UStG fehlen: "
                           : "Noch nicht finalisierbar — es fehlen noch Angaben: ";
    return make_error("P0001", lead + list);
  }
  // The totals are written and the number is drawn only after the checks pass, so a refused draft
  // draws no number.
  if (auto st = write_totals(s, d, *totals, now); !st) return st.error();

  // The range year is the issue date's year, not the current year.
  auto number = issue_number(s, *area, d.doc_type, d.issue_date->year(), now);
  if (!number) return number.error();
  d.number = *number;
  d.status = "finalized";
  d.finalized_at = normalize_timestamp(now);
  auto design = design_to_keep(s, d);
  if (!design) return design.error();
  d.design = *design;
  // The hash is computed once the number, status, finalisation time and design are set on d, and
  // it links to the previous head's hash.
  auto hash = engine::document_hash(d, *items, prev);
  if (!hash) return make_error("P0001", hash.error().message, hash.error().detail);
  d.hash = *hash;
  d.prev_hash = prev;

  // An absent optional becomes SQL null.
  auto opt = [](const std::optional<std::string>& v) { return v ? db::Value(*v) : db::Value(nullptr); };
  auto up = s.query(
      "UPDATE documents_fin SET status = 'finalized', number = ?2, recipient = ?3, issuer = ?4, issue_date = ?5, "
      "due_date = ?6, finalized_at = ?7, hash = ?8, prev_hash = ?9, chain_seq = ?10, updated_at = ?11, design = ?12 "
      "WHERE id = ?1",
      {d.id, *d.number, d.recipient.dump(), d.issuer.dump(), format_iso(*d.issue_date), format_iso(*d.due_date),
       opt(d.finalized_at), *d.hash, opt(prev), seq, now, d.design.dump()});
  if (!up) return up.error();
  // The head advances to this document's seq and hash, so the next finalisation in the area links
  // to it.
  if (auto st = chain::advance_head(s, kDocumentChains, d.workspace_id, seq, *d.hash); !st) return st.error();
  // The tax reading commits with the document: the reports never see one without the other.
  if (auto st = books::tax::record_document(s, clock, d.id); !st) return st.error();
  return d;
}

Result<DocumentRow> cancel(db::Session& s, const Clock& clock, const std::string& document_id) {
  auto loaded = load_document(s, document_id, /*lock=*/true);
  if (!loaded) return loaded.error();
  const DocumentRow& original = *loaded;
  if (original.status != "finalized") return make_error("P0001", "Nur finalisierte Belege lassen sich stornieren.");
  if (original.doc_type == "cancellation") return make_error("P0001", "Ein Storno-Beleg lässt sich nicht stornieren.");
  // is_cancelled is read separately from the loaded row; any non-zero value counts as cancelled.
  auto marked = s.query("SELECT is_cancelled FROM documents_fin WHERE id = ?1", {document_id});
  if (!marked) return marked.error();
  if (!marked->rows.empty() && int_of(marked->rows[0][0]) != 0)
    return make_error("P0001", "Dieser Beleg ist bereits storniert.");
  auto items = load_items(s, document_id);
  if (!items) return items.error();

  const std::string now = iso_timestamp(clock.now());
  DocumentRow c;
  c.id = random_uuid();
  c.workspace_id = original.workspace_id;
  c.doc_type = "cancellation";
  c.contact_id = original.contact_id;
  c.company_id = original.company_id;
  // The cancellation carries the original's dates so that its tax rates are the same.
  c.issue_date = today(clock);
  // Take an original issued 2020-12-20 at 16 % with no delivery date and cancelled on 2021-01-10.
  // The cancellation gets the delivery date 2020-12-20, so its rate is again 16 % although it is
  // issued today.
  c.delivery_date = original.delivery_date ? original.delivery_date : original.issue_date;
  // The cancellation is due on its issue day and carries no payment terms.
  c.due_date = c.issue_date;
  c.intro = "Storno zu " + original.number.value_or("") + ".";
  c.payment_terms = std::nullopt;
  if (auto st = insert_document(s, c, now, document_id); !st) return st.error();
  std::vector<ItemRow> negated;
  // Each copy gets a new id and a negated price and line net, while quantity and discount stay, so
  // finalize recomputes the negated figures of the original.
  for (const ItemRow& i : *items) {
    ItemRow n = i;
    n.id = random_uuid();
    n.unit_price_net_cents = Cents(-i.unit_price_net_cents.value());
    n.line_net_cents = Cents(-i.line_net_cents.value());
    negated.push_back(std::move(n));
  }
  if (auto st = insert_items(s, c.workspace_id, c.id, negated, now); !st) return st.error();
  // The cancellation names the parties as the original did, and it is always possible:
  // the original passed the readiness check when it was finalised.
  auto done = finalize(s, clock, c.id, FinalizeOptions{original.recipient, original.issuer, false});
  if (!done) return done.error();
  // The original is marked only after the cancellation has been finalised, and it stores the
  // cancellation's number.
  auto mark =
      s.query("UPDATE documents_fin SET is_cancelled = 1, cancelled_by_number = ?2, updated_at = ?3 WHERE id = ?1",
              {document_id, *done->number, now});
  if (!mark) return mark.error();
  return done;
}

Result<std::string> quote_to_invoice(db::Session& s, const Clock& clock, const std::string& quote_id) {
  auto loaded = load_document(s, quote_id, /*lock=*/true);
  if (!loaded) return loaded.error();
  const DocumentRow& quote = *loaded;
  if (quote.doc_type != "quote") return make_error("P0001", "Nur aus einem Angebot entsteht eine Rechnung.");
  // A quote converts only once: an existing converted_from relation pointing to it refuses a
  // second invoice.
  auto existing =
      s.query("SELECT from_id FROM document_relations WHERE to_id = ?1 AND kind = 'converted_from'", {quote_id});
  if (!existing) return existing.error();
  if (!existing->rows.empty()) return make_error("P0001", "Aus diesem Angebot ist bereits eine Rechnung entstanden.");
  auto items = load_items(s, quote_id);
  if (!items) return items.error();
  auto area = load_area(s, quote.workspace_id);
  if (!area) return area.error();

  const std::string now = iso_timestamp(clock.now());
  DocumentRow inv;
  inv.id = random_uuid();
  inv.workspace_id = quote.workspace_id;
  inv.doc_type = "invoice";
  inv.contact_id = quote.contact_id;
  inv.company_id = quote.company_id;
  // The invoice is dated today and keeps the quote's delivery date, texts and design. It takes the
  // company's default payment terms and starts with empty custom fields.
  inv.issue_date = today(clock);
  inv.delivery_date = quote.delivery_date;
  inv.intro = quote.intro;
  inv.outro = quote.outro;
  inv.payment_terms = area->company.default_payment_terms;
  inv.custom_fields = Json::object();
  inv.design = quote.design;
  if (auto st = insert_document(s, inv, now); !st) return st.error();
  std::vector<ItemRow> copies;
  // Items are copied with new ids and their prices unchanged.
  for (const ItemRow& i : *items) {
    ItemRow n = i;
    n.id = random_uuid();
    copies.push_back(std::move(n));
  }
  if (auto st = insert_items(s, inv.workspace_id, inv.id, copies, now); !st) return st.error();
  // The relation runs from the new invoice to the quote, which is the direction the check above
  // looks for.
  auto rel = s.query(
      "INSERT INTO document_relations (id, workspace_id, from_id, to_id, kind, created_at) "
      "VALUES (?1, ?2, ?3, ?4, 'converted_from', ?5)",
      {random_uuid(), inv.workspace_id, inv.id, quote_id, now});
  if (!rel) return rel.error();
  // The totals of the new draft are computed and stored before its id is returned.
  auto totals = recalculate(s, clock, inv, *area);
  if (!totals) return totals.error();
  return inv.id;
}

}  // namespace velkor::sales::documents
