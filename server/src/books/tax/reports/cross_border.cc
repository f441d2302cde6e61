/*
 * Serves read-only report procedures that sum rows of steuer_buchungen for one area or a list of
 * areas. Each procedure settles its parameters and the read right for every area before it runs a
 * query, through period_of or its own checks. in_areas then appends the area filter and binds its
 * ids after the two dates. The loops fold rows into counters, maps keyed by grouping columns, or
 * per-document entries, and return them as JSON. zm_meldung and zm_fehlende_ustid split the same
 * ZM rows by whether zm_gap finds a usable VAT id, and register_cross_border publishes each
 * procedure under its name.
 */
#include "books/tax/reports/cross_border.h"

#include <map>
#include <set>
#include <tuple>

#include "books/tax/engine/countries.h"
#include "books/tax/engine/zm.h"
#include "books/tax/reports/report_args.h"
#include "common/vat_id.h"
#include "platform/db/values.h"
#include "platform/kit/args.h"

namespace velkor::books::tax {
namespace {

using db::int_of;
using db::text_of;

// The checked input of a period report: the area ids, and both bounds as ISO date text ready for
// binding as ?1 and ?2.
struct Period {
  std::vector<std::string> areas;
  std::string from, to;
};

// The areas (one or a list), the period and the right to read each area.
Result<Period> period_of(rpc::CallContext& ctx, const Json& args, const char* area_name, bool list) {
  Period p;
  // `list` chooses between a list parameter and a single id. Both end up in `areas`, so in_areas
  // treats them alike.
  if (list) {
    auto areas = areas_param(args, area_name);
    if (!areas) return areas.error();
    p.areas = *areas;
  } else {
    auto area = kit::text_param(args, area_name, std::string(area_name) + " muss eine Bereichs-ID sein.");
    if (!area) return area.error();
    p.areas = {*area};
  }
  auto from = date_param(args, "p_von");
  if (!from) return from.error();
  auto to = date_param(args, "p_bis");
  if (!to) return to.error();
  // Equal bounds pass and give a one-day period. A reversed range fails with 22023 before any
  // rights check or query.
  if (*to < *from) return make_error("22023", "p_bis liegt vor p_von.");
  // The read right is checked for every area. The first refused area ends the call with its error,
  // so no query runs for a partly permitted list.
  for (const auto& a : p.areas)
    if (auto st = may_read_tax(ctx, a); !st) return st.error();
  // The bounds become ISO text here. The queries compare rechnungstag or tag against these
  // strings.
  p.from = format_iso(*from);
  p.to = format_iso(*to);
  return p;
}

// "b.workspace_id IN (?3, ?4)" with the areas bound after from and to.
std::string in_areas(const Period& p, std::vector<db::Value>& params) {
  // Assigning replaces any earlier content of params, so the area placeholders always start at ?3.
  // Example: areas {a, b} give params {from, to, a, b} and the filter "b.workspace_id IN (?3,
  // ?4)".
  params = {p.from, p.to};
  std::string in;
  for (const auto& a : p.areas) {
    // The placeholder is numbered from params.size() after the push, so each ?n names the position
    // of its own value.
    params.push_back(a);
    in += (in.empty() ? "?" : ", ?") + std::to_string(params.size());
  }
  return "b.workspace_id IN (" + in + ")";
}

// The Kleinunternehmer flag comes from the company of the area. A failed lookup is passed on as
// the error.
Result<bool> small_business(db::Session& s, const std::string& area) {
  auto c = company_of_area(s, area);
  if (!c) return c.error();
  return c->small_business;
}

}  // namespace

// Totals of received reverse-charge invoices for a single area: net, tax owed, input tax and the
// burden left between them. It also counts rows without a VAT id and rows whose land_klasse is
// UNBEKANNT.
Result<Json> reverse_charge_summe(rpc::CallContext& ctx, const Json& args) {
  auto p = period_of(ctx, args, "p_workspace_id", false);
  if (!p) return p.error();
  std::vector<db::Value> params;
  const std::string where = in_areas(*p, params);
  auto r = ctx.session.query(
      "SELECT b.netto_cents, b.geschuldet_cents, b.vorsteuer_cents, b.ustid, b.land_klasse FROM steuer_buchungen b "
      "WHERE b.seite = 'eingang' AND b.kategorie = 'reverse_charge' AND b.rechnungstag >= ?1 AND b.rechnungstag <= ?2 "
      "AND " +
          where,
      params);
  if (!r) return r.error();
  // Every counter starts at zero, so an empty period returns zeros, including belastung_cents 0.
  int64_t net = 0, tax = 0, input = 0, items = 0, no_id = 0, no_land = 0;
  for (const auto& c : r->rows) {
    net += int_of(c[0]);
    tax += int_of(c[1]);
    input += int_of(c[2]);
    ++items;
    if (text_of(c[3]).empty()) ++no_id;
    if (text_of(c[4]) == "UNBEKANNT") ++no_land;
  }
  // Only the first area is looked up. period_of ran with list false, so the list holds exactly one
  // id.
  auto ku = small_business(ctx.session, p->areas.front());
  if (!ku) return ku.error();
  Json per_source = Json::object();
  // je_quelle stays an empty object when no rows matched. Otherwise every row is counted under
  // beleg.
  if (items > 0) per_source["beleg"] = Json{{"netto_cents", net}, {"steuer_cents", tax}, {"posten", items}};
  // belastung_cents is tax owed minus input tax. 1,900 owed and 1,900 deductible give 0; 1,900
  // owed and 0 deductible give 1,900.
  return Json{
      {"netto_cents", net},     {"steuer_cents", tax}, {"vorsteuer_cents", input}, {"belastung_cents", tax - input},
      {"posten", items},        {"ohne_ustid", no_id}, {"ohne_land", no_land},     {"je_quelle", per_source},
      {"kleinunternehmer", *ku}};
}

// Sums intra-community acquisitions over a list of areas and splits the net by the form field
// stored in kz_basis.
Result<Json> ig_erwerb_summe(rpc::CallContext& ctx, const Json& args) {
  auto p = period_of(ctx, args, "p_workspace_ids", true);
  if (!p) return p.error();
  std::vector<db::Value> params;
  const std::string where = in_areas(*p, params);
  auto r = ctx.session.query(
      "SELECT b.kz_basis, b.netto_cents, b.geschuldet_cents, b.vorsteuer_cents, b.ustid FROM steuer_buchungen b WHERE "
      "b.seite = 'eingang' AND b.kategorie = 'intra_community_acquisition' AND b.rechnungstag >= ?1 AND "
      "b.rechnungstag <= ?2 AND " +
          where,
      params);
  if (!r) return r.error();
  std::map<std::string, int64_t> base;
  int64_t tax = 0, input = 0, items = 0, no_id = 0, other = 0;
  for (const auto& c : r->rows) {
    const std::string kz = text_of(c[0]);
    // Only the net is split by kz_basis. Tax and input tax are summed over all rows, whatever
    // their field.
    base[kz] += int_of(c[1]);
    tax += int_of(c[2]);
    input += int_of(c[3]);
    ++items;
    if (text_of(c[4]).empty()) ++no_id;
    // Rows with field 95, acquisitions at another rate, are counted separately in anderer_satz.
    if (kz == "95") ++other;
  }
  // The map's operator[] yields 0 for a field without rows, so all four keys are always present. A
  // kz_basis other than these four still adds to steuer_cents and posten, but to no netto key.
  return Json{{"kz89_netto", base["89"]}, {"kz93_netto", base["93"]}, {"kz91_netto", base["91"]},
              {"kz95_netto", base["95"]}, {"steuer_cents", tax},      {"vorsteuer_cents", input},
              {"posten", items},          {"ohne_ustid", no_id},      {"anderer_satz", other}};
}

namespace {
// Input tax from receipts: everything with tax on the receipt, not §13b or acquisitions.
constexpr const char* kReceiptInput =
    "SELECT b.vorsteuer_gruppe, b.herkunft, b.netto_cents, b.steuer_cents, b.vorsteuer_cents, b.nicht_abziehbar_cents "
    "FROM steuer_buchungen b WHERE b.seite = 'eingang' AND b.kategorie NOT IN ('reverse_charge', "
    "'intra_community_acquisition') AND b.rechnungstag >= ?1 AND b.rechnungstag <= ?2 AND ";
}  // namespace

// Header figures of input tax from receipts over a list of areas. It counts gaps: receipts without
// an account, receipts at another rate, partial shares and asset purchases.
Result<Json> vorsteuer_kopf(rpc::CallContext& ctx, const Json& args) {
  auto p = period_of(ctx, args, "p_workspace_ids", true);
  if (!p) return p.error();
  std::vector<db::Value> params;
  const std::string where = in_areas(*p, params);
  auto r = ctx.session.query(std::string(kReceiptInput) + where, params);
  if (!r) return r.error();
  int64_t tax = 0, deductible = 0, not_deductible = 0, items = 0, no_account = 0, other = 0, partial = 0, assets = 0;
  for (const auto& c : r->rows) {
    tax += int_of(c[3]);
    deductible += int_of(c[4]);
    not_deductible += int_of(c[5]);
    ++items;
    // herkunft unbekannt counts receipts without an account; anlagegut counts asset receipts. A
    // row can be neither of these, but not both.
    if (text_of(c[1]) == "unbekannt") ++no_account;
    if (text_of(c[1]) == "anlagegut") ++assets;
    // vorsteuer_gruppe anderer counts receipts whose rate is neither the 19 nor the 7 group.
    if (text_of(c[0]) == "anderer") ++other;
    // A real partial share: some of the tax deductible, some not.
    if (int_of(c[4]) != 0 && int_of(c[5]) != 0) ++partial;
  }
  return Json{{"steuer_cents", tax},
              {"abziehbar_cents", deductible},
              {"nicht_abziehbar_cents", not_deductible},
              {"posten", items},
              {"ohne_konto", no_account},
              {"anderer_satz", other},
              {"teilweise_abziehbar", partial},
              {"posten_anlagegut", assets}};
}

// Breaks the same receipt rows as vorsteuer_kopf down by rate group and origin, one entry per
// pair.
Result<Json> vorsteuer_aufgliederung(rpc::CallContext& ctx, const Json& args) {
  auto p = period_of(ctx, args, "p_workspace_ids", true);
  if (!p) return p.error();
  std::vector<db::Value> params;
  const std::string where = in_areas(*p, params);
  auto r = ctx.session.query(std::string(kReceiptInput) + where, params);
  if (!r) return r.error();
  // Array slots per group: net, tax, deductible, not deductible and row count, in that order.
  // std::map sorts the output by group, then origin.
  std::map<std::pair<std::string, std::string>, std::array<int64_t, 5>> groups;
  for (const auto& c : r->rows) {
    // The first row of a new pair value-initializes its array to zeros before anything is added.
    auto& g = groups[{text_of(c[0]), text_of(c[1])}];
    g[0] += int_of(c[2]);
    g[1] += int_of(c[3]);
    g[2] += int_of(c[4]);
    g[3] += int_of(c[5]);
    g[4] += 1;
  }
  Json rows = Json::array();
  for (const auto& [key, g] : groups)
    rows.push_back({{"satz_gruppe", key.first},
                    {"herkunft", key.second},
                    {"netto_cents", g[0]},
                    {"steuer_cents", g[1]},
                    {"abziehbar_cents", g[2]},
                    {"nicht_abziehbar_cents", g[3]},
                    {"posten", g[4]}});
  return rows;
}

namespace {
// ZM lines: goods by invoice month, services by the day of the service (§ 18a Abs. 8 UStG).
constexpr const char* kZmRows =
    "SELECT b.quelle_id, b.beleg, b.tag, b.rechnungstag, b.gegenpartei, b.kategorie, b.netto_cents, b.ustid, b.land, "
    "b.land_roh, b.zm_art FROM steuer_buchungen b WHERE b.seite = 'ausgang' AND b.zm_art IS NOT NULL AND "
    "((b.zm_art = 'L' AND b.rechnungstag >= ?1 AND b.rechnungstag <= ?2) OR (b.zm_art <> 'L' AND b.tag >= ?1 AND "
    "b.tag <= ?2)) AND ";

// Why a ZM row cannot be reported, or "" when its VAT id serves.
std::string zm_gap(const std::string& vat_id) {
  if (vat_id.empty()) return "Keine USt-IdNr. des Empfängers am Beleg.";
  const VatCheck check = check_vat_id(vat_id);
  // Only a valid id, or one whose format passes with an unknown check digit, is accepted. Any
  // other verdict returns the checker's own text as the reason.
  if (check.verdict != VatVerdict::Gueltig && check.verdict != VatVerdict::FormatOkPruefzifferUnbekannt)
    return check.text;
  // An id with a German or non-EU prefix cannot be reported, even when it checks out.
  if (!check.eu_member || check.country == "DE") return "Die USt-IdNr. trägt kein EU-ausländisches Kürzel.";
  return "";
}
}  // namespace

// Builds the ZM lines of one area. Rows with a usable VAT id are grouped by country prefix,
// normalized id and kind; their base is summed and their distinct source documents are counted.
Result<Json> zm_meldung(rpc::CallContext& ctx, const Json& args) {
  auto p = period_of(ctx, args, "p_workspace", false);
  if (!p) return p.error();
  std::vector<db::Value> params;
  const std::string where = in_areas(*p, params);
  auto r = ctx.session.query(std::string(kZmRows) + where, params);
  if (!r) return r.error();
  std::map<std::tuple<std::string, std::string, std::string>, std::pair<int64_t, int64_t>> lines;
  std::map<std::tuple<std::string, std::string, std::string>, std::set<std::string>> docs;
  for (const auto& c : r->rows) {
    const std::string id = text_of(c[7]);
    // Rows with a gap are skipped here and listed by zm_fehlende_ustid instead, so the two
    // procedures divide the same rows between them.
    if (!zm_gap(id).empty()) continue;
    const VatCheck check = check_vat_id(id);
    // The key uses the checker's prefix and normalized form, not the raw text. Rows whose ids
    // normalize alike therefore share one line.
    auto key = std::make_tuple(check.prefix, check.normalized, text_of(c[10]));
    lines[key].first += int_of(c[6]);
    // Several rows of one source document count once in belege.
    docs[key].insert(text_of(c[0]));
  }
  Json out = Json::array();
  for (const auto& [key, sums] : lines) {
    const auto& [prefix, id, kind] = key;
    out.push_back({{"laenderkuerzel", prefix},
                   {"ustid", id},
                   {"art", kind},
                   {"bemessung_cents", sums.first},
                   {"volle_euro", zm_whole_euros(sums.first)},
                   {"belege", docs[key].size()}});
  }
  return out;
}

// Lists, per source document, the ZM rows that zm_gap rejects, in invoice-date and document-number
// order.
Result<Json> zm_fehlende_ustid(rpc::CallContext& ctx, const Json& args) {
  auto p = period_of(ctx, args, "p_workspace", false);
  if (!p) return p.error();
  std::vector<db::Value> params;
  const std::string where = in_areas(*p, params);
  auto r = ctx.session.query(std::string(kZmRows) + where + " ORDER BY b.rechnungstag, b.beleg", params);
  if (!r) return r.error();
  // by_doc holds each document's entry. order records each document's first appearance, so the
  // output keeps the query's sort.
  std::map<std::string, Json> by_doc;
  std::vector<std::string> order;
  for (const auto& c : r->rows) {
    const std::string id = text_of(c[7]);
    const std::string gap = zm_gap(id);
    if (gap.empty()) continue;
    const std::string doc = text_of(c[0]);
    // The fields come from the document's first rejected row. Later rows of the same document only
    // add their net.
    if (!by_doc.count(doc)) {
      order.push_back(doc);
      const std::string category = text_of(c[5]);
      // land_text prefers land_roh and falls back to land when it is empty. grund is ohne_ustid
      // for an empty id and ungueltig for every other rejection, including a valid id with a DE or
      // non-EU prefix.
      by_doc[doc] = Json{{"dokument_id", doc},
                         {"nummer", text_of(c[1])},
                         {"tag", text_of(c[3])},
                         {"empfaenger", text_of(c[4])},
                         {"kategorie", category},
                         {"bemessung_cents", 0},
                         {"ustid", id.empty() ? Json(nullptr) : Json(id)},
                         {"land_text", text_of(c[9]).empty() ? text_of(c[8]) : text_of(c[9])},
                         {"grund", id.empty() ? "ohne_ustid" : "ungueltig"},
                         {"klartext", gap}};
    }
    // Example: two rejected rows of one document with 40,000 and 10,000 cents give bemessung_cents
    // 50,000.
    by_doc[doc]["bemessung_cents"] = by_doc[doc]["bemessung_cents"].get<int64_t>() + int_of(c[6]);
  }
  Json out = Json::array();
  for (const auto& d : order) out.push_back(by_doc[d]);
  return out;
}

// Decides whether the area may file the ZM quarterly. It looks at the goods totals (zm_art L) of
// the quarter that contains p_stichtag and of the four quarters before it.
Result<Json> zm_meldezeitraum(rpc::CallContext& ctx, const Json& args) {
  auto area = kit::text_param(args, "p_workspace", "p_workspace muss eine Bereichs-ID sein.");
  if (!area) return area.error();
  auto day = date_param(args, "p_stichtag");
  if (!day) return day.error();
  // Rights are checked after both parameters parse and before any query runs.
  if (auto st = may_read_tax(ctx, *area); !st) return st.error();
  std::vector<QuarterGoods> quarters;
  int y = day->year();
  // Month to quarter, using integer division: May (5) gives (5-1)/3+1 = 2.
  int q = static_cast<int>((day->month() - 1) / 3 + 1);
  Json list = Json::array();
  // Five quarters, newest first. A Stichtag in February 2024 yields 2024 Q1, then 2023 Q4, Q3, Q2
  // and Q1.
  for (int i = 0; i < 5; ++i) {
    // Quarter q spans months 3q-2 to 3q. For example, Q2 runs from April 1 to the month end of
    // June.
    const CivilDate start(y, static_cast<unsigned>(q * 3 - 2), 1);
    const CivilDate end = month_end(y, static_cast<unsigned>(q * 3));
    auto r = ctx.session.query(
        "SELECT coalesce(CAST(sum(b.netto_cents) AS bigint), 0) FROM steuer_buchungen b WHERE b.workspace_id = ?1 AND "
        "b.seite = 'ausgang' AND b.zm_art = 'L' AND b.rechnungstag >= ?2 AND b.rechnungstag <= ?3",
        {*area, format_iso(start), format_iso(end)});
    if (!r) return r.error();
    // coalesce turns a quarter without goods into 0, so the aggregate always returns one row to
    // read.
    const int64_t cents = int_of(r->rows[0][0]);
    quarters.push_back({y, q, cents});
    list.push_back({{"jahr", y}, {"quartal", q}, {"cents", cents}});
    // Stepping below Q1 wraps to Q4 of the previous year.
    if (--q == 0) {
      q = 4;
      --y;
    }
  }
  // The quarters reach the check newest first, so the reason names the most recent quarter above
  // the threshold.
  const ZmPeriodCheck check = zm_period_check(quarters);
  return Json{{"quartal_erlaubt", check.quarter_allowed},
              {"schwelle_cents", kZmQuarterThresholdCents},
              {"hoechstes_quartal_cents", check.highest_cents},
              {"quartale", list},
              {"grund", check.reason}};
}

// Distance sales to consumers in other member states: no VAT id, country in the EU
// other than DE; sales without a usable country are counted apart.
Result<Json> oss_schwelle(rpc::CallContext& ctx, const Json& args) {
  auto area = kit::text_param(args, "p_workspace", "p_workspace muss eine Bereichs-ID sein.");
  if (!area) return area.error();
  // p_jahr is accepted only between 2000 and 2100.
  auto year = int_param(args, "p_jahr", 2000, 2100);
  if (!year) return year.error();
  if (auto st = may_read_tax(ctx, *area); !st) return st.error();
  // Adds year y's outgoing rows, selected by tag, into the outputs. net and countries accumulate,
  // while sales and no_country are overwritten with this year's distinct document counts.
  auto sum = [&](int64_t y, int64_t& net, int64_t& sales, std::set<std::string>& countries,
                 int64_t& no_country) -> Status {
    auto r = ctx.session.query(
        "SELECT b.land, b.netto_cents, b.oss_klasse, b.ustid, b.quelle_id FROM steuer_buchungen b WHERE "
        "b.workspace_id = ?1 AND b.seite = 'ausgang' AND b.tag >= ?2 AND b.tag <= ?3",
        {*area, std::to_string(y) + "-01-01", std::to_string(y) + "-12-31"});
    if (!r) return r.error();
    std::set<std::string> docs, unclear;
    for (const auto& c : r->rows) {
      const std::string land = text_of(c[0]);
      // Rows classed unklar are counted once per source document and kept out of every other
      // figure.
      if (text_of(c[2]) == "unklar") {
        unclear.insert(text_of(c[4]));
        continue;
      }
      // Skipped rows: those with a VAT id, those with country DE, and those whose country
      // eu_standard_rate does not accept.
      if (!text_of(c[3]).empty() || land == "DE" || !eu_standard_rate(land)) continue;
      net += int_of(c[1]);
      // A document with several matching rows counts once in verkaeufe, but every row adds to net.
      docs.insert(text_of(c[4]));
      countries.insert(land);
    }
    sales = static_cast<int64_t>(docs.size());
    no_country = static_cast<int64_t>(unclear.size());
    return ok_status();
  };
  int64_t net = 0, sales = 0, no_country = 0, prev = 0, prev_sales = 0, prev_no = 0;
  std::set<std::string> countries, prev_countries;
  // The current year runs first. The previous year fills its own variables, and only its net
  // reaches the result.
  if (auto st = sum(*year, net, sales, countries, no_country); !st) return st.error();
  if (auto st = sum(*year - 1, prev, prev_sales, prev_countries, prev_no); !st) return st.error();
  return Json{{"jahr", *year},      {"netto_cents", net},          {"vorjahr_netto_cents", prev},
              {"verkaeufe", sales}, {"laender", countries.size()}, {"ohne_land", no_country}};
}

// Registers each procedure as read-only under its name. All listed parameters are required and
// none is optional.
void register_cross_border(rpc::Registry& registry) {
  auto add = [&](std::string name, std::vector<std::string> params, rpc::ProcedureFn fn) {
    registry.add_procedure(rpc::Procedure{.name = std::move(name),
                                          .params = std::move(params),
                                          .optional_params = {},
                                          .writes = false,
                                          .fn = std::move(fn)});
  };
  add("reverse_charge_summe", {"p_workspace_id", "p_von", "p_bis"}, reverse_charge_summe);
  add("ig_erwerb_summe", {"p_workspace_ids", "p_von", "p_bis"}, ig_erwerb_summe);
  add("vorsteuer_kopf", {"p_workspace_ids", "p_von", "p_bis"}, vorsteuer_kopf);
  add("vorsteuer_aufgliederung", {"p_workspace_ids", "p_von", "p_bis"}, vorsteuer_aufgliederung);
  add("zm_meldung", {"p_workspace", "p_von", "p_bis"}, zm_meldung);
  add("zm_fehlende_ustid", {"p_workspace", "p_von", "p_bis"}, zm_fehlende_ustid);
  add("zm_meldezeitraum", {"p_workspace", "p_stichtag"}, zm_meldezeitraum);
  add("oss_schwelle", {"p_workspace", "p_jahr"}, oss_schwelle);
}

}  // namespace velkor::books::tax
