/*
 * Splits an unconfirmed expense into one expense per tax group of its stored e-invoice. The call
 * loads the row, checks the caller's rights in its workspace, and refuses confirmed or already
 * split expenses. It then rebuilds the groups from the stored extraction and the company's tax
 * rates with their validity spans. The first group overwrites the original row, and each further
 * group is inserted as a copy of that row with its own amounts. Every part's ai_extraction gets an
 * "aufgeteilt" marker, which blocks a second split, and the answer reads all parts back from the
 * database.
 */
#include "books/receipts/split_by_rate.h"

#include "books/receipts/einvoice_findings.h"
#include "books/receipts/receipt_json.h"
#include "common/crypto.h"
#include "common/timestamps.h"
#include "platform/db/values.h"
#include "platform/kit/args.h"

namespace velkor::books::receipts {

using rest::Action;

Result<Json> ausgabe_je_steuersatz(rpc::CallContext& ctx, const Json& args) {
  auto id = kit::text_param(args, "p_expense_id", "p_expense_id muss die ID einer Ausgabe sein.");
  if (!id) return id.error();
  auto r = ctx.session.query(
      "SELECT workspace_id, status, ai_extraction, confirmed_at FROM expenses WHERE id = ?1 AND deleted_at IS NULL",
      {*id});
  if (!r) return r.error();
  // A missing row and an area without the view right return the same error, so the answer does not
  // reveal that a hidden expense exists.
  const Error missing = make_error("P0001", "Diese Ausgabe gibt es nicht (mehr).");
  if (r->rows.empty()) return missing;
  const std::string area = db::text_of(r->rows[0][0]);
  if (!ctx.access.area_permits(area, "expenses", Action::View)) return missing;
  // Both rights are needed because the call edits the original row and creates new ones.
  if (!ctx.access.area_permits(area, "expenses", Action::Create) ||
      !ctx.access.area_permits(area, "expenses", Action::Edit))
    return make_error("42501", "Ausgaben anlegen darfst du in diesem Bereich nicht.");
  const std::string status = db::text_of(r->rows[0][1]);
  // A set confirmed_at, or any status other than draft or review, ends the call before anything is
  // written.
  if (!db::text_of(r->rows[0][3]).empty() || (status != "draft" && status != "review"))
    return make_error("P0001", "Eine bestätigte Ausgabe lässt sich nicht mehr aufteilen.");
  const Json extraction = db::json_of(r->rows[0][2], Json());
  // Each part remembers that it is one: splitting it again would book the invoice twice.
  if (extraction.is_object() && extraction.contains("aufgeteilt"))
    return make_error("P0001", "Diese Ausgabe ist schon je Steuersatz aufgeteilt.");
  // A stored extraction that is not an object, or has no "erechnung" key, passes an empty Json to
  // the group reader.
  const EInvoice inv =
      einvoice_groups_from_json(extraction.is_object() ? extraction.value("erechnung", Json()) : Json());

  // The rates belong to the company that owns the workspace. substr(0, 10) keeps only the date
  // part of the validity bounds, and strtod yields 0 for a rate text that is not a number.
  auto spans = ctx.session.query(
      "SELECT t.category, t.rate, t.valid_from, t.valid_to FROM tax_rates t JOIN workspaces w ON w.unternehmen_id = "
      "t.unternehmen_id WHERE w.id = ?1",
      {area});
  if (!spans) return spans.error();
  std::vector<RateSpan> rates;
  for (const auto& s : spans->rows)
    rates.push_back(RateSpan{db::text_of(s[0]), std::strtod(db::text_of(s[1]).c_str(), nullptr),
                             db::text_of(s[2]).substr(0, 10), db::text_of(s[3]).substr(0, 10)});
  const auto groups = expense_groups(inv, rates);
  // The check comes before any write, so a refused split leaves the expense unchanged.
  if (groups.size() < 2)
    return make_error("P0001", "Diese Ausgabe hat nur einen Steuersatz — aufzuteilen gibt es nichts.");

  // All parts share one timestamp.
  const std::string now = iso_timestamp(ctx.clock.now());
  // The original id goes first, so it heads both the write order and the answer.
  std::vector<std::string> ids{*id};
  for (size_t i = 0; i < groups.size(); ++i) {
    const auto& g = groups[i];
    // Each part carries the full extraction plus its marker with a 1-based index, e.g. three
    // groups give teil 1, 2 and 3, each "von" 3.
    Json part = extraction;
    part["aufgeteilt"] = Json{{"teil", i + 1},
                              {"von", groups.size()},
                              {"steuerkategorie", g.category},
                              {"steuersatz", g.rate ? Json(*g.rate) : Json(nullptr)}};
    // Gross is rebuilt as net plus tax, e.g. net 1000 and tax 190 store 1190. The row goes back to
    // review.
    if (i == 0) {
      auto up = ctx.session.query(
          "UPDATE expenses SET gross_cents = ?2, tax_cents = ?3, net_cents = ?4, tax_category = ?5, status = "
          "'review', ai_extraction = ?7, updated_at = ?6 WHERE id = ?1",
          {*id, g.net + g.tax, g.tax, g.net, g.category, now, part.dump()});
      if (!up) return up.error();
      continue;
    }
    // INSERT … SELECT copies supplier, dates, account, file and confidence from the original row,
    // so every part points at the same receipt file. Only the amounts, category, status,
    // extraction and creation time come from this group.
    const std::string copy = random_uuid();
    auto ins = ctx.session.query(
        "INSERT INTO expenses (id, workspace_id, supplier, supplier_id, supplier_vat_id, supplier_country, "
        "invoice_number, description, expense_date, faellig_am, gross_cents, tax_cents, net_cents, tax_category, "
        "account_id, file_id, deductible_percent, is_private, notes, status, ai_extraction, ai_confidence, created_at) "
        "SELECT ?2, workspace_id, supplier, supplier_id, supplier_vat_id, supplier_country, invoice_number, "
        "description, expense_date, faellig_am, ?3, ?4, ?5, ?6, account_id, file_id, deductible_percent, is_private, "
        "notes, 'review', ?8, ai_confidence, ?7 FROM expenses WHERE id = ?1",
        {*id, copy, g.net + g.tax, g.tax, g.net, g.category, now, part.dump()});
    if (!ins) return ins.error();
    ids.push_back(copy);
  }
  // Reading each row back returns the stored values. rows[0] relies on each id having just been
  // written.
  Json out = Json::array();
  for (const auto& e : ids) {
    auto row = ctx.session.query(
        "SELECT id, gross_cents, tax_cents, net_cents, tax_category, file_id, status FROM expenses WHERE id = ?1", {e});
    if (!row) return row.error();
    const auto& c = row->rows[0];
    out.push_back(Json{{"id", db::text_of(c[0])},
                       {"gross_cents", db::int_of(c[1])},
                       {"tax_cents", db::int_of(c[2])},
                       {"net_cents", db::int_of(c[3])},
                       {"tax_category", db::text_of(c[4])},
                       {"file_id", db::optional_text(c[5]) ? Json(db::text_of(c[5])) : Json(nullptr)},
                       {"status", db::text_of(c[6])}});
  }
  return out;
}

}  // namespace velkor::books::receipts
