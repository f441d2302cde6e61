/*
 * Serves four read procedures. The first is the Kleinunternehmer limit check of a company, built
 * from cash-basis sales of the current and the previous year over every area of the company. The
 * other three are calculators for profit tax, tied capital and import costs. They require only a
 * signed-in caller, check and convert their JSON parameters through number_param, hand them to
 * engine functions and rename the results into the JSON keys of the answer, with amounts in cents.
 */
#include "books/tax/reports/limits_estimates.h"

#include "books/tax/engine/goods_money.h"
#include "books/tax/engine/income_tax.h"
#include "books/tax/engine/small_business_limit.h"
#include "books/tax/reports/period_bookings.h"
#include "books/tax/reports/report_args.h"
#include "common/decimal/decimal_text.h"
#include "platform/db/values.h"
#include "platform/kit/args.h"
#include "platform/kit/caller.h"

namespace velkor::books::tax {
namespace {

using decimal::Decimal;

// A number parameter: a JSON number or a German decimal text. Missing or null gives
// nullopt when `optional`, else error "22023" naming it; other values are an error.
Result<std::optional<Decimal>> number_param(const Json& args, const char* name, bool optional) {
  auto it = args.find(name);
  // The error is built once up front because every failing branch returns the same message.
  const Error bad = make_error("22023", std::string(name) + " muss eine Zahl sein.");
  if (it == args.end() || it->is_null()) {
    if (optional) return std::optional<Decimal>();
    return bad;
  }
  std::optional<Decimal> d;
  // An integer becomes a Decimal directly, and a float is parsed from its JSON text, so 1.5 is
  // read from "1.5". Booleans, arrays and objects leave d empty and end in the error.
  if (it->is_number_integer())
    d = Decimal::from_integer(it->get<int64_t>());
  else if (it->is_number_float())
    d = decimal::parse_decimal(it->dump());
  else if (it->is_string())
    d = decimal::parse_decimal(it->get<std::string>());
  if (!d) return bad;
  return d;
}

// The burden is held as text and becomes a JSON number through std::stod. Without a burden the key
// is null rather than missing.
Json estimate_json(const ProfitTaxEstimate& e) {
  return Json{{"gewerbesteuerCent", e.trade_tax},
              {"einkommensteuerCent", e.income_tax},
              {"koerperschaftsteuerCent", e.corporate_tax},
              {"soliCent", e.solidarity},
              {"gesamtCent", e.total},
              {"nachSteuernCent", e.after_tax},
              {"quoteProzent", e.burden ? Json(std::stod(*e.burden)) : Json(nullptr)},
              {"hinweise", e.notes}};
}

}  // namespace

Result<Json> kleinunternehmer_status(rpc::CallContext& ctx, const Json& args) {
  auto area = kit::area_param(args);
  if (!area) return area.error();
  if (auto st = may_read_tax(ctx, *area); !st) return st.error();
  auto company = company_of_area(ctx.session, *area);
  if (!company) return company.error();
  // For a company that charges VAT the answer holds only the flag and a note, with none of the
  // limit fields.
  if (!company->small_business)
    return Json{{"small_business", false},
                {"note",
                 "Dieses Unternehmen weist Umsatzsteuer aus. Die Kleinunternehmergrenzen spielen damit keine Rolle — "
                 "es gibt hier nichts zu überwachen."}};
  // The current year comes from the call's clock, so the status covers the calendar year in
  // progress and the one before it.
  const int year = civil_date_at(ctx.clock.now()).year();
  // The limit is the company's, never one area's: every area counts.
  auto turnover = [&](int y) -> Result<int64_t> {
    auto rows = period_bookings(ctx.session, Scope{"unternehmen_id", {company->id}}, format_iso(CivilDate(y, 1, 1)),
                                format_iso(CivilDate(y, 12, 31)), Basis::Cash);
    if (!rows) return rows.error();
    int64_t sum = 0;
    // Only sales rows count, with the gross amount received on a cash basis; purchase rows in the
    // same result are skipped.
    for (const auto& b : *rows)
      if (b.side == "ausgang") sum += b.gross;
    return sum;
  };
  auto now = turnover(year);
  if (!now) return now.error();
  auto before = turnover(year - 1);
  if (!before) return before.error();
  // Founding holds only when a founding year is stored and equals the current year; a missing year
  // counts as not founding.
  const bool founding = company->founding_year && *company->founding_year == year;
  const SmallBusinessStatus st = small_business_status(year, founding, *now, *before);
  return Json{{"small_business", true},
              {"note", nullptr},
              {"jahr", year},
              {"gruendungsjahr", founding},
              {"umsatz", *now},
              {"limit", st.limit},
              {"rest", st.rest},
              {"prozent", st.percent},
              {"stufe", st.stage},
              {"titel", st.title},
              {"text", st.text},
              {"hinweis", st.hint},
              {"vorjahr_umsatz", *before},
              {"limit_vorjahr", st.previous_limit}};
}

Result<Json> ertragsteuer_schaetzung(rpc::CallContext& ctx, const Json& args) {
  if (auto st = kit::require_signed_in(ctx.access); !st) return st.error();
  auto profit = args.find("p_gewinn_cents");
  // Only a JSON integer passes, so a fractional amount such as 100.5 fails here just as a missing
  // one does.
  if (profit == args.end() || !profit->is_number_integer())
    return make_error("22023", "p_gewinn_cents muss ein ganzer Cent-Betrag sein.");
  const std::string form = kit::text_arg(args, "p_rechtsform");
  if (form != "einzel" && form != "gmbh") return make_error("22023", "p_rechtsform muss „einzel“ oder „gmbh“ sein.");
  auto multiplier = number_param(args, "p_hebesatz_prozent", true);
  if (!multiplier) return multiplier.error();
  // Only a literal true selects the monthly reserve; false or a missing flag gives the yearly
  // estimate.
  const bool month = args.value("p_monat", false) == true;
  const int64_t p = profit->get<int64_t>();
  const LegalForm lf = form == "gmbh" ? LegalForm::Corporation : LegalForm::SoleTrader;
  // Without a multiplier there is no trade tax and so no honest total — unless there
  // is no profit at all.
  if (!*multiplier && p > 0) return Json{{"hebesatz_fehlt", true}};
  const Decimal m = multiplier->value_or(Decimal());
  // Once there is a profit, a multiplier of zero or below is treated like a missing one.
  if (p > 0 && m.sign() <= 0) return Json{{"hebesatz_fehlt", true}};
  Json out = estimate_json(month ? estimate_month_reserve(p, lf, m) : estimate_profit_tax(p, lf, m));
  // The flag is also set on the full answer, so the key is present in every answer that is not an
  // error.
  out["hebesatz_fehlt"] = false;
  return out;
}

Result<Json> kapitalbindung(rpc::CallContext& ctx, const Json& args) {
  if (auto st = kit::require_signed_in(ctx.access); !st) return st.error();
  // Production days and material input are required. Interest rate and quantity fall back to a
  // default Decimal, while the two payment terms are passed on as optionals.
  auto days = number_param(args, "p_produktionstage", false);
  if (!days) return days.error();
  auto rate = number_param(args, "p_zins_prozent", true);
  if (!rate) return rate.error();
  auto customer = number_param(args, "p_ziel_kunde_tage", true);
  if (!customer) return customer.error();
  auto supplier = number_param(args, "p_ziel_lieferant_tage", true);
  if (!supplier) return supplier.error();
  auto input = number_param(args, "p_wareneinsatz_cents", false);
  if (!input) return input.error();
  auto quantity = number_param(args, "p_menge", true);
  if (!quantity) return quantity.error();
  const CapitalBinding b =
      capital_binding(**days, rate->value_or(Decimal()), *customer, *supplier, **input, quantity->value_or(Decimal()));
  return Json{{"umschlagTage", b.days},
              {"gebundenCent", b.tied_cents},
              {"zinskostenCent", b.interest_cents},
              {"zinsJeStueckCent", b.per_piece_cents ? Json(*b.per_piece_cents) : Json(nullptr)},
              {"hinweis", b.note}};
}

Result<Json> einfuhr(rpc::CallContext& ctx, const Json& args) {
  if (auto st = kit::require_signed_in(ctx.access); !st) return st.error();
  auto value = number_param(args, "p_warenwert_cents", false);
  if (!value) return value.error();
  auto freight = number_param(args, "p_fracht_cents", true);
  if (!freight) return freight.error();
  auto duty = number_param(args, "p_zollsatz_prozent", false);
  if (!duty) return duty.error();
  auto vat = number_param(args, "p_ust_satz_prozent", true);
  if (!vat) return vat.error();
  auto small = args.find("p_kleinunternehmer");
  // The small-business flag must be an actual JSON boolean; a missing value or the text "true" is
  // an error, not a default.
  if (small == args.end() || !small->is_boolean())
    return make_error("22023", "p_kleinunternehmer muss wahr oder falsch sein.");
  // Goods value and duty rate can be dereferenced because number_param already failed for them
  // when they were missing. Freight and VAT rate stay optional.
  const ImportCosts c = import_costs(**value, *freight, **duty, *vat, small->get<bool>());
  return Json{{"zollwertCent", c.customs_value},
              {"zollCent", c.duty},
              {"eustBemessungCent", c.vat_base},
              {"eustCent", c.vat},
              {"kostenCent", c.expense},
              {"vorfinanzierungCent", c.prefinanced},
              {"hinweise", c.notes}};
}

}  // namespace velkor::books::tax
