/*
 * Builds the VAT pre-return answer for one workspace and date range from the period sums of the
 * stored tax bookings. report_ustva checks the area, both dates, their order and the read right,
 * loads the company regime and hands off to ustva_answer. ustva_answer reads the sums once, on
 * cash or accrual basis, and folds every booking into Kennzahl totals, output and input tax, and
 * counters for reverse-charge items, items without a supplier country, other-rate turnover and
 * sales without a clear recipient country. Those counters fill the notes to check by hand and the
 * hint text; the notes on what the program does not capture are fixed.
 */
#include "books/tax/reports/ustva.h"

#include <map>

#include "platform/kit/args.h"

namespace velkor::books::tax {
namespace {

// With with_amounts false the entry carries only the Kennzahlen and the reason, with no posten or
// netto_cents, as the fixed notes in fehlt_noch use it.
Json note(std::vector<std::string> kennzahlen, std::string reason, int64_t items = 0, int64_t net = 0,
          bool with_amounts = true) {
  Json n{{"kennzahlen", kennzahlen}, {"grund", std::move(reason)}};
  if (with_amounts) {
    n["posten"] = items;
    n["netto_cents"] = net;
  }
  return n;
}

}  // namespace

Result<Json> ustva_answer(db::Session& s, const std::string& area, const CompanyRegime& company, const CivilDate& from,
                          const CivilDate& to) {
  // The company's cash_basis flag picks Basis::Cash, otherwise Basis::Accrual; the same flag later
  // sets "taxation" and chooses the hint text, so the three always agree.
  auto rows = period_sums(s, Scope{"workspace_id", {area}}, format_iso(from), format_iso(to),
                          company.cash_basis ? Basis::Cash : Basis::Accrual);
  if (!rows) return rows.error();
  // std::map keeps the keys sorted, so the kennzahlen object is filled in key order; a key exists
  // only if some booking named it, even when its sum is zero, and that presence alone also makes
  // voranmeldung_noetig true.
  std::map<std::string, int64_t> kz;
  int64_t output = 0, input = 0;
  int64_t rc_items = 0, rc_net = 0, rc_tax = 0, rc_input = 0;
  int64_t unknown_land = 0, unknown_land_net = 0, unclear = 0, other_rate = 0, other_rate_net = 0;
  // One booking can feed up to three Kennzahlen (base, tax and input), while output and input tax
  // are summed over every booking, whether or not it names a Kennzahl.
  for (const PeriodBooking& b : *rows) {
    if (!b.kz_base.empty()) kz[b.kz_base] += b.base;
    if (!b.kz_tax.empty()) kz[b.kz_tax] += b.owed;
    if (!b.kz_input.empty()) kz[b.kz_input] += b.input;
    output += b.owed;
    input += b.input;
    // Incoming reverse-charge items and intra-community acquisitions are pooled here; the pool is
    // only put into the answer for a small business.
    if (b.side == "eingang" && (b.category == "reverse_charge" || b.category == "intra_community_acquisition")) {
      rc_items += b.count;
      rc_net += b.net;
      rc_tax += b.owed;
      rc_input += b.input;
    }
    // Only reverse-charge items are checked for an unknown supplier country; acquisitions with
    // that class are not counted here.
    if (b.side == "eingang" && b.category == "reverse_charge" && b.country_class == "UNBEKANNT") {
      unknown_land += b.count;
      unknown_land_net += b.net;
    }
    // Kennzahl "35" is counted on either side, from the booking's net amount rather than its base.
    if (b.kz_base == "35") {
      other_rate += b.count;
      other_rate_net += b.net;
    }
    // Only the number of outgoing items is kept, not their amounts; it feeds the hint at the end.
    if (b.side == "ausgang" && b.oss_class == "unklar") unclear += b.count;
  }
  Json kennzahlen = Json::object();
  for (const auto& [k, v] : kz) kennzahlen[k] = v;
  Json answer{{"small_business", company.small_business},
              // The invoice's §19 sentence is no explanation of the return: the page has its own.
              {"note", nullptr},
              {"kennzahlen", kennzahlen},
              {"umsatzsteuer", output},
              {"vorsteuer", input},
              {"zahllast", output - input},
              {"taxation", company.cash_basis ? "actual" : "accrual"}};
  // A Kleinunternehmer who owes §13b or acquisition tax files for that period too
  // (§ 13b Abs. 5, § 18 Abs. 4a UStG).
  answer["voranmeldung_noetig"] = !company.small_business || !kz.empty();
  // belastung_cents is the pooled tax less the pooled input tax, e.g. 1900 cents owed and 0
  // deductible gives 1900.
  if (company.small_business)
    answer["reverse_charge"] = Json{{"posten", rc_items},
                                    {"netto_cents", rc_net},
                                    {"steuer_cents", rc_tax},
                                    {"belastung_cents", rc_tax - rc_input}};
  // Both check notes are always listed, also with zero items, so the page shows the same entries
  // every time.
  answer["selbst_eintragen"] = Json::array(
      {note({"46", "47"},
            "Bezogene Leistungen ohne Land des Leistenden stehen als Annahme in 46/47. Sitzt der Leistende außerhalb "
            "der EU, gehören sie in 84/85 — prüfe das am Beleg und trage sie dann dort ein.",
            unknown_land, unknown_land_net),
       note({"35", "36"},
            "Umsätze zu einem anderen Satz als 19 oder 7 Prozent: die Steuer in 36 ist die der Rechnungen; prüfe "
            "sie gegen den Satz des Formulars.",
            other_rate, other_rate_net)});
  // These two notes never carry amounts: nothing in the bookings feeds them.
  answer["fehlt_noch"] = Json::array(
      {note({"62"}, "Entrichtete Einfuhrumsatzsteuer erfasst das Programm nicht — sie steht auf dem Zollbescheid.", 0,
            0, false),
       note({"42"}, "Lieferungen des ersten Abnehmers bei Dreiecksgeschäften (§ 25b UStG) erfasst das Programm nicht.",
            0, 0, false)});
  std::string hint = company.cash_basis
                         ? "Ist-Versteuerung: Ausgangsrechnungen zählen mit ihren Zahlungen im Zeitraum; Vorsteuer "
                           "nach Rechnungsdatum."
                         : "Soll-Versteuerung: Ausgangsrechnungen zählen nach Leistungsdatum, sonst Rechnungsdatum; "
                           "Vorsteuer nach Rechnungsdatum.";
  // With unclear = 1 the hint gains " 1 Umsatz hat kein eindeutiges Empfängerland — siehe OSS.";
  // with 3 it reads "3 Umsätze haben …".
  if (unclear > 0)
    hint += " " + std::to_string(unclear) + (unclear == 1 ? " Umsatz hat" : " Umsätze haben") +
            " kein eindeutiges Empfängerland — siehe OSS.";
  answer["hinweis"] = hint;
  return answer;
}

// Arguments are checked first, then the read right, and only then are company or bookings read;
// the first failure is returned as it is.
Result<Json> report_ustva(rpc::CallContext& ctx, const Json& args) {
  auto area = kit::area_param(args);
  if (!area) return area.error();
  auto from = date_param(args, "p_from");
  if (!from) return from.error();
  auto to = date_param(args, "p_to");
  if (!to) return to.error();
  // Equal dates pass, so a single day is a valid period; only a p_to before p_from gives 22023.
  if (*to < *from) return make_error("22023", "p_to liegt vor p_from.");
  if (auto st = may_read_tax(ctx, *area); !st) return st.error();
  auto company = company_of_area(ctx.session, *area);
  if (!company) return company.error();
  return ustva_answer(ctx.session, *area, *company, *from, *to);
}

}  // namespace velkor::books::tax
