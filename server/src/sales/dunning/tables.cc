/*
 * Builds the /rest rules for the dunning tables. dunning_levels is a company table whose id,
 * company and timestamps the server sets, whose workspace and level cannot change, and whose
 * writes pass check_level. Runs and overdue records are area tables with every write switched off.
 * Base rates are public and read-only.
 */
#include "sales/dunning/tables.h"

#include "platform/kit/tables.h"
#include "sales/dunning/engine/rates.h"

namespace velkor::sales::dunning {
namespace {

// The rate arrives as a JSON number or text; it must be exact to three decimals.
Status check_level(const rest::WriteCheck& w) {
  // A delete carries no values to check.
  if (w.op == rest::WriteOp::Delete) return ok_status();
  if (auto it = w.values.find("interest_percent"); it != w.values.end() && !it->is_null()) {
    // A JSON number is dumped to text, so 8.125 and "8.125" go through the same parse_rate. A null
    // rate skips the check.
    const std::string text = it->is_string() ? it->get<std::string>() : it->dump();
    auto rate = parse_rate(text);
    if (!rate || *rate < 0 || *rate > 100'000)
      return make_error("22023",
                        "Der Verzugszins muss zwischen 0 und 100 % liegen, mit höchstens drei Nachkommastellen.");
  }
  // Checked only when the write names zins_art, so an update without it passes.
  if (auto it = w.values.find("zins_art"); it != w.values.end()) {
    if (!it->is_string() || (*it != "fest" && *it != "gesetzlich"))
      return make_error("22023", "Die Zinsart ist „fest“ oder „gesetzlich“.");
  }
  // Only a JSON integer from 1 to 5 passes, so a string or a number with a fraction part such as
  // 2.5 is refused.
  if (auto it = w.values.find("level"); it != w.values.end()) {
    if (!it->is_number_integer() || it->get<int>() < 1 || it->get<int>() > 5)
      return make_error("22023", "Es gibt die Mahnstufen 1 bis 5.");
  }
  return ok_status();
}

// Works on a copy and clears all three write flags, leaving the rule's scope and module as given.
rest::TableRule read_only(rest::TableRule r) {
  r.insertable = r.updatable = r.deletable = false;
  return r;
}

}  // namespace

std::vector<rest::TableRule> table_rules() {
  std::vector<rest::TableRule> rules;

  rest::TableRule levels = kit::company_table("dunning_levels", "invoices");
  levels.company_from_workspace = true;
  levels.server_set = {"id", "unternehmen_id", "created_at", "updated_at"};
  levels.immutable = {"workspace_id", "level"};
  levels.deletable = false;  // switched off with `active`; runs name their level
  levels.check = check_level;
  levels.limits = {{"name", 200, "Bezeichnung"}, {"subject", 500, "Betreff"}, {"body", 20'000, "Text"}};
  rules.push_back(levels);

  rules.push_back(read_only(kit::area_table("dunning_runs", "invoices")));
  rules.push_back(read_only(kit::area_table("rechnung_ueberfaellig", "invoices")));

  rest::TableRule rates;
  rates.table = "base_interest_rates";
  // Public scope lets every caller read the rates, with no area or module filter.
  rates.scope = rest::Scope::Public;
  rules.push_back(read_only(rates));
  return rules;
}

}  // namespace velkor::sales::dunning
