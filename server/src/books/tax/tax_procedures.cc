/*
 * Registers the tax reports with the RPC registry and lists the row views of the tax view for the
 * table catalogue. register_procedures adds each report and estimate as a non-writing procedure
 * with its required and optional parameters, then the cross-border procedures and the steuer-csv
 * function. table_rules gives each of the three views an area rule over a base table and turns
 * insert, update and delete off, so clients only read them.
 */
#include "books/tax/tax_procedures.h"

#include "books/tax/reports/cross_border.h"
#include "books/tax/reports/euer.h"
#include "books/tax/reports/limits_estimates.h"
#include "books/tax/reports/tax_csv.h"
#include "books/tax/reports/ustva.h"
#include "platform/kit/tables.h"

namespace velkor::books::tax {

std::vector<rest::TableRule> table_rules() {
  std::vector<rest::TableRule> rules;
  // The row views of the tax view; the bookings table itself is read through them.
  for (const char* view : {"reverse_charge_posten", "ig_erwerb_posten"}) {
    // Each view is bound to an area through kit::area_table with expenses as its base table, then
    // made read-only.
    rest::TableRule r = kit::area_table(view, "expenses");
    r.insertable = r.updatable = r.deletable = false;
    rules.push_back(std::move(r));
  }
  rest::TableRule oss = kit::area_table("oss_verkaeufe", "invoices");
  oss.insertable = oss.updatable = oss.deletable = false;
  rules.push_back(std::move(oss));
  return rules;
}

void register_procedures(rpc::Registry& registry) {
  // Every procedure added through this helper is marked writes = false; a name listed both in
  // params and in optional is a parameter the caller may leave out.
  auto add = [&](std::string name, std::vector<std::string> params, std::vector<std::string> optional,
                 rpc::ProcedureFn fn) {
    registry.add_procedure(rpc::Procedure{.name = std::move(name),
                                          .params = std::move(params),
                                          .optional_params = std::move(optional),
                                          .writes = false,
                                          .fn = std::move(fn)});
  };
  add("report_ustva", {"p_workspace_id", "p_from", "p_to"}, {}, report_ustva);
  add("report_euer", {"p_workspace_id", "p_year"}, {}, report_euer);
  add("kleinunternehmer_status", {"p_workspace_id"}, {}, kleinunternehmer_status);
  add("ertragsteuer_schaetzung", {"p_gewinn_cents", "p_rechtsform", "p_hebesatz_prozent", "p_monat"},
      {"p_hebesatz_prozent", "p_monat"}, ertragsteuer_schaetzung);
  add("kapitalbindung",
      {"p_produktionstage", "p_zins_prozent", "p_ziel_kunde_tage", "p_ziel_lieferant_tage", "p_wareneinsatz_cents",
       "p_menge"},
      {"p_zins_prozent", "p_ziel_kunde_tage", "p_ziel_lieferant_tage", "p_menge"}, kapitalbindung);
  add("einfuhr",
      {"p_warenwert_cents", "p_fracht_cents", "p_zollsatz_prozent", "p_ust_satz_prozent", "p_kleinunternehmer"},
      {"p_fracht_cents", "p_ust_satz_prozent"}, einfuhr);
  register_cross_border(registry);
  registry.add_function("steuer-csv", steuer_csv);
}

}  // namespace velkor::books::tax
