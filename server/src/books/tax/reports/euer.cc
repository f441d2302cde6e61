/*
 * Builds a year's cash-basis profit statement as JSON. It checks the caller's read right, then
 * runs the period bookings month by month with purchases dated by payment, and adds sales into
 * income and line-tagged purchases into expenses, both per month and per EÜR line. A separate
 * query counts finalised invoices still unpaid at year end, and the German hint text names them
 * because under the cash rule they are not yet income.
 */
#include "books/tax/reports/euer.h"

#include <map>

#include "books/tax/engine/euer_lines.h"
#include "books/tax/reports/period_bookings.h"
#include "books/tax/reports/report_args.h"
#include "common/money.h"
#include "platform/db/values.h"
#include "platform/kit/args.h"

namespace velkor::books::tax {

Result<Json> report_euer(rpc::CallContext& ctx, const Json& args) {
  auto area = kit::area_param(args);
  if (!area) return area.error();
  auto year = int_param(args, "p_year", 2000, 2100);
  if (!year) return year.error();
  if (auto st = may_read_tax(ctx, *area); !st) return st.error();
  auto company = company_of_area(ctx.session, *area);
  if (!company) return company.error();
  const int y = static_cast<int>(*year);

  int64_t income = 0, expenses = 0;
  std::map<std::string, int64_t> by_line;
  Json months = Json::array();
  // Each month is queried separately and then added up, so the year total is exactly the sum of
  // the twelve monthly rows the answer also carries.
  for (unsigned m = 1; m <= 12; ++m) {
    auto rows = period_bookings(ctx.session, Scope{"workspace_id", {*area}}, format_iso(CivilDate(y, m, 1)),
                                format_iso(month_end(y, m)), Basis::Cash, /*purchases_when_paid=*/true);
    if (!rows) return rows.error();
    int64_t in = 0, out = 0;
    for (const PeriodBooking& b : *rows) {
      // Sales count in full towards income. A purchase counts only when it carries an EÜR line, so
      // purchase rows without one stay out of both the expense total and the per-line breakdown.
      if (b.side == "ausgang") {
        in += b.euer;
      } else if (!b.euer_line.empty()) {
        out += b.euer;
        by_line[b.euer_line] += b.euer;
      }
    }
    income += in;
    expenses += out;
    months.push_back({{"monat", m}, {"einnahmen", in}, {"ausgaben", out}, {"gewinn", in - out}});
  }
  Json lines = Json::object();
  Json labels = Json::object();
  for (const auto& [line, cents] : by_line) {
    lines[line] = cents;
    // A label is kept only where the lookup gives text, so a line without a label for that year
    // appears in ausgaben_nach_zeile but not in zeilen_text.
    if (std::string label = euer_line_label(y, line); !label.empty()) labels[line] = label;
  }

  // Finalised invoices issued by the year's end that are not paid in full by then.
  const std::string end = format_iso(CivilDate(y, 12, 31));
  // The unpaid remainder per invoice is its gross minus its payments up to 31 December. For
  // example, an invoice of 1,190.00 € with 400.00 € paid by then counts once and adds 790.00 € to
  // the sum. Invoices paid in full, cancelled ones and ones issued after the year end are left
  // out.
  auto open = ctx.session.query(
      "SELECT count(*), coalesce(CAST(sum(d.total_gross_cents - coalesce((SELECT sum(p.amount_cents) FROM payments p "
      "WHERE p.document_id = d.id AND p.paid_on <= ?2), 0)) AS bigint), 0) FROM documents_fin d WHERE "
      "d.workspace_id = ?1 AND d.status = 'finalized' AND d.doc_type = 'invoice' AND d.is_cancelled = 0 AND "
      "d.issue_date <= ?2 AND d.total_gross_cents > coalesce((SELECT sum(p.amount_cents) FROM payments p WHERE "
      "p.document_id = d.id AND p.paid_on <= ?2), 0)",
      {*area, end});
  if (!open) return open.error();
  const int64_t open_count = db::int_of(open->rows[0][0]);
  const int64_t open_sum = db::int_of(open->rows[0][1]);
  std::string hint =
      "Zuflussprinzip (§ 11 EStG): Einnahmen zählen, wenn sie bezahlt sind, Ausgaben mit ihrem Zahldatum (ohne "
      "Zahldatum und ohne Fälligkeit mit dem Belegdatum). Zeilen nach " +
      euer_form_name(y) + ".";
  // The count chooses singular or plural wording: one invoice reads "ist … zählt", two read "sind
  // … zählen".
  if (open_count > 0)
    hint += " " + std::to_string(open_count) +
            (open_count == 1 ? " festgeschriebene Rechnung über " : " festgeschriebene Rechnungen über ") +
            format_eur(Cents(open_sum)) + (open_count == 1 ? " ist" : " sind") + " zum Jahresende noch offen und " +
            (open_count == 1 ? "zählt" : "zählen") + " erst, wenn das Geld eingeht.";
  return Json{{"jahr", y},
              {"einnahmen", income},
              {"ausgaben", expenses},
              {"gewinn", income - expenses},
              {"ausgaben_nach_zeile", lines},
              {"zeilen_text", labels},
              {"monate", months},
              {"small_business", company->small_business},
              {"hinweis", hint}};
}

}  // namespace velkor::books::tax
