/*
 * Checks and converts the common inputs of the tax procedures, answering bad input with error
 * "22023" that names the parameter. It also checks the caller's tax read right and loads the
 * company regime of an area through the workspace's company link.
 */
#include "books/tax/reports/report_args.h"

#include "platform/db/values.h"
#include "platform/kit/caller.h"

namespace velkor::books::tax {

Result<CivilDate> date_param(const Json& args, const char* name) {
  auto it = args.find(name);
  const Error bad = make_error("22023", std::string(name) + " muss ein Datum (JJJJ-MM-TT) sein.");
  if (it == args.end() || !it->is_string()) return bad;
  auto d = parse_date(it->get<std::string>());
  // Parsing the text and formatting it back must give the same text, so only the exact form
  // passes; "2024-2-5" is rejected even if it parses.
  if (!d || format_iso(*d) != it->get<std::string>()) return bad;
  return *d;
}

Result<int64_t> int_param(const Json& args, const char* name, int64_t low, int64_t high) {
  auto it = args.find(name);
  // The bounds are inclusive, and only JSON integers pass; 2024.0 is rejected just like the text
  // "2024".
  if (it == args.end() || !it->is_number_integer() || it->get<int64_t>() < low || it->get<int64_t>() > high)
    return make_error("22023", std::string(name) + " muss eine ganze Zahl von " + std::to_string(low) + " bis " +
                                   std::to_string(high) + " sein.");
  return it->get<int64_t>();
}

Result<std::vector<std::string>> areas_param(const Json& args, const char* name) {
  auto it = args.find(name);
  const Error bad = make_error("22023", std::string(name) + " muss eine Liste von Bereichs-IDs sein.");
  // The list needs 1 to 100 non-empty texts; duplicates are kept as given.
  if (it == args.end() || !it->is_array() || it->empty() || it->size() > 100) return bad;
  std::vector<std::string> out;
  for (const auto& v : *it) {
    if (!v.is_string() || v.get_ref<const std::string&>().empty()) return bad;
    out.push_back(v.get<std::string>());
  }
  return out;
}

Status may_read_tax(rpc::CallContext& ctx, const std::string& area) {
  if (auto st = kit::require_signed_in(ctx.access); !st) return st;
  // Lacking either view right is enough for the denial.
  if (!ctx.access.area_permits(area, "invoices", rest::Action::View) ||
      !ctx.access.area_permits(area, "expenses", rest::Action::View))
    return make_error("42501",
                      "Die Steuerzahlen dieses Bereichs darfst du nicht sehen — dafür braucht es Leserechte "
                      "auf Rechnungen und Ausgaben.");
  return ok_status();
}

Result<CompanyRegime> company_of_area(db::Session& s, const std::string& area) {
  auto r = s.query(
      "SELECT u.id, u.name, u.small_business, u.taxation, u.oss_aktiv, u.small_business_note, u.gruendungsjahr "
      "FROM workspaces w JOIN unternehmen u ON u.id = w.unternehmen_id WHERE w.id = ?1",
      {area});
  if (!r) return r.error();
  if (r->rows.empty()) return make_error("P0001", "Dieser Bereich hat kein Unternehmen.");
  const auto& c = r->rows[0];
  CompanyRegime g;
  g.id = db::text_of(c[0]);
  g.name = db::text_of(c[1]);
  g.small_business = db::int_of(c[2]) != 0;
  // Only the taxation value "actual" selects the cash basis; any other value leaves it false.
  g.cash_basis = db::text_of(c[3]) == "actual";
  g.oss_active = db::int_of(c[4]) != 0;
  // A NULL founding year leaves the optional empty.
  if (auto y = db::optional_text(c[6])) g.founding_year = db::int_of(c[6]);
  return g;
}

// Goes to the first of the next month and back one day; (2024, 2) gives 2024-02-29 and (2025, 12)
// gives 2025-12-31.
CivilDate month_end(int year, unsigned month) { return add_days(add_months(CivilDate(year, month, 1), 1), -1); }

}  // namespace velkor::books::tax
