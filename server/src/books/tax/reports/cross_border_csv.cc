/*
 * Produces CSV downloads for the cross-border reports. Most exports first call the matching
 * procedure from cross_border, which checks the parameters and read rights, and then read a view
 * or reuse that procedure's rows. Each writes a header, one row per item and a Summe row, and
 * names the file with the date from the call's clock. Single-area exports wrap p_workspace_id into
 * the p_workspace_ids list those procedures expect. oss_csv runs its own checks and also requires
 * active OSS without the small-business rule.
 */
#include "books/tax/reports/cross_border_csv.h"

#include <algorithm>
#include <map>

#include "books/tax/engine/zm.h"
#include "books/tax/reports/cross_border.h"
#include "books/tax/reports/report_args.h"
#include "common/csv.h"
#include "platform/db/values.h"
#include "platform/kit/args.h"

namespace velkor::books::tax {
namespace {

using db::int_of;
using db::text_of;

std::string amount(int64_t cents) { return csv_amount(Cents(cents)); }
// The decimal point becomes a comma: 7.5 turns into 7,5. The argument is taken by value, so the
// caller's string is left unchanged.
std::string rate_cell(std::string rate) {
  std::replace(rate.begin(), rate.end(), '.', ',');
  return rate;
}
// The date of the call's clock in ISO form, used in file names.
std::string today_of(rpc::CallContext& ctx) { return format_iso(civil_date_at(ctx.clock.now())); }
CsvFile report(std::string name, const CsvWriter& w) {
  return CsvFile{std::move(name), w.str(), std::string(kCsvContentType)};
}

// The rows of a row view in the order the tax view lists them, for the areas the
// summary procedure has already checked.
Result<db::Rows> view_rows(rpc::CallContext& ctx, const std::string& sql, const std::string& area, const Json& args) {
  // Binds the area, p_von and p_bis as raw text from args, with empty text as the default. Call it
  // only after a summary procedure has validated these values.
  return ctx.session.query(sql, {area, args.value("p_von", ""), args.value("p_bis", "")});
}

}  // namespace

// Lists every reverse-charge item of one area, newest day first, followed by a totals row.
Result<CsvFile> reverse_charge_csv(rpc::CallContext& ctx, const Json& args) {
  auto sum = reverse_charge_summe(ctx, args);  // checks parameters and rights
  if (!sum) return sum.error();
  auto rows = view_rows(ctx,
                        "SELECT tag, quelle, gegenpartei, beleg, netto_cents, satz, steuer_cents, vorsteuer_cents, "
                        "ustid, land, steuer_als_kosten_gebucht FROM reverse_charge_posten WHERE workspace_id = ?1 AND "
                        "tag >= ?2 AND tag <= ?3 ORDER BY tag DESC, quelle, quelle_id",
                        args.at("p_workspace_id").get<std::string>(), args);
  if (!rows) return rows.error();
  CsvWriter w;
  w.add_row({"Tag", "Quelle", "Gegenpartei", "Beleg", "Netto EUR", "Satz %", "Steuer EUR", "Vorsteuer EUR", "USt-IdNr.",
             "Land", "Steuer heute als Kosten gebucht"});
  int64_t net = 0, tax = 0, input = 0, as_cost = 0;
  for (const auto& c : rows->rows) {
    // A nonzero flag means the tax was booked as cost today. Only those rows add their tax to the
    // last Summe cell.
    const bool cost = int_of(c[10]) != 0;
    net += int_of(c[4]);
    tax += int_of(c[6]);
    input += int_of(c[7]);
    if (cost) as_cost += int_of(c[6]);
    // Any source other than beleg or kosten is shown as Werbekonto.
    const std::string source = text_of(c[1]) == "beleg"    ? "Beleg"
                               : text_of(c[1]) == "kosten" ? "Laufende Kosten"
                                                           : "Werbekonto";
    // An empty counterparty is printed as (ohne Angabe), so that cell is never blank.
    w.add_row({text_of(c[0]), source, text_of(c[2]).empty() ? "(ohne Angabe)" : text_of(c[2]), text_of(c[3]),
               amount(int_of(c[4])), rate_cell(text_of(c[5])), amount(int_of(c[6])), amount(int_of(c[7])),
               text_of(c[8]), text_of(c[9]), cost ? "ja" : "nein"});
  }
  // The Summe row follows the columns: the item count in the first cell, then totals under net,
  // tax, input tax and the cost column.
  w.add_row({"Summe (" + std::to_string(rows->rows.size()) + " Posten)", "", "", "", amount(net), "", amount(tax),
             amount(input), "", "", amount(as_cost)});
  return report("13b-posten-" + today_of(ctx) + ".csv", w);
}

// ig_erwerb_summe takes a list, so the single p_workspace_id is wrapped for the check, while the
// view query uses it directly.
Result<CsvFile> ig_erwerb_csv(rpc::CallContext& ctx, const Json& args) {
  Json summary_args = args;
  summary_args["p_workspace_ids"] = Json::array({args.value("p_workspace_id", "")});
  auto sum = ig_erwerb_summe(ctx, summary_args);
  if (!sum) return sum.error();
  auto rows =
      view_rows(ctx,
                "SELECT tag, gegenpartei, beleg, netto_cents, satz, steuer_cents, vorsteuer_cents, kennzahl, "
                "ustid, land FROM ig_erwerb_posten WHERE workspace_id = ?1 AND tag >= ?2 AND tag <= ?3 ORDER BY "
                "tag DESC, quelle_id",
                args.at("p_workspace_id").get<std::string>(), args);
  if (!rows) return rows.error();
  CsvWriter w;
  w.add_row({"Tag", "Lieferant", "Beleg", "Netto EUR", "Satz %", "Steuer EUR", "Vorsteuer EUR", "Kennzahl", "USt-IdNr.",
             "Land"});
  int64_t net = 0, tax = 0, input = 0;
  for (const auto& c : rows->rows) {
    net += int_of(c[3]);
    tax += int_of(c[5]);
    input += int_of(c[6]);
    w.add_row({text_of(c[0]), text_of(c[1]), text_of(c[2]), amount(int_of(c[3])), rate_cell(text_of(c[4])),
               amount(int_of(c[5])), amount(int_of(c[6])), text_of(c[7]), text_of(c[8]), text_of(c[9])});
  }
  // Totals sit under the net, tax and input-tax columns; the other cells stay empty.
  w.add_row({"Summe (" + std::to_string(rows->rows.size()) + " Posten)", "", "", amount(net), "", amount(tax),
             amount(input), "", "", ""});
  return report("ig-erwerb-" + today_of(ctx) + ".csv", w);
}

// Both procedures receive the wrapped single area. head supplies the gap counts and rows the
// grouped lines.
Result<CsvFile> vorsteuer_csv(rpc::CallContext& ctx, const Json& args) {
  Json a = args;
  a["p_workspace_ids"] = Json::array({args.value("p_workspace_id", "")});
  auto head = vorsteuer_kopf(ctx, a);
  if (!head) return head.error();
  auto rows = vorsteuer_aufgliederung(ctx, a);
  if (!rows) return rows.error();
  // Known group and origin keys get readable labels; any other key is printed as stored.
  static const std::map<std::string, std::string> rates = {{"19", "19 % (Regelsteuersatz)"},
                                                           {"7", "7 % (ermässigt)"},
                                                           {"anderer", "Anderer Satz"},
                                                           {"ohne", "Ohne Vorsteuer"}};
  static const std::map<std::string, std::string> origins = {{"wareneinkauf", "Wareneinkauf"},
                                                             {"anlagegut", "Anlagegut"},
                                                             {"kosten", "Laufende Kosten"},
                                                             {"unbekannt", "Ohne Konto"}};
  CsvWriter w;
  w.add_row({"Steuersatz", "Herkunft", "Netto EUR", "Steuer EUR", "Abziehbar EUR", "Nicht abziehbar EUR", "Belege"});
  // Running totals in the same order as the array built below: net, tax, deductible, not
  // deductible, count.
  int64_t s[5] = {0, 0, 0, 0, 0};
  for (const auto& r : *rows) {
    const int64_t v[5] = {r["netto_cents"].get<int64_t>(), r["steuer_cents"].get<int64_t>(),
                          r["abziehbar_cents"].get<int64_t>(), r["nicht_abziehbar_cents"].get<int64_t>(),
                          r["posten"].get<int64_t>()};
    for (int i = 0; i < 5; ++i) s[i] += v[i];
    w.add_row({rates.count(r["satz_gruppe"]) ? rates.at(r["satz_gruppe"]) : r["satz_gruppe"].get<std::string>(),
               origins.count(r["herkunft"]) ? origins.at(r["herkunft"]) : r["herkunft"].get<std::string>(),
               amount(v[0]), amount(v[1]), amount(v[2]), amount(v[3]), std::to_string(v[4])});
  }
  w.add_row({"Summe", "", amount(s[0]), amount(s[1]), amount(s[2]), amount(s[3]), std::to_string(s[4])});
  const Json& h = *head;
  const int64_t items = h["posten"].get<int64_t>();
  // Gap rows follow the totals: receipts without an account, no receipt recognised as an asset,
  // and receipts at other rates.
  if (h["ohne_konto"].get<int64_t>() > 0)
    w.add_row({"Lücke", std::to_string(h["ohne_konto"].get<int64_t>()) + " von " + std::to_string(items) +
                            " Belegen haben kein Konto."});
  // With no receipts at all, the missing-asset gap is not reported.
  if (items > 0 && h["posten_anlagegut"].get<int64_t>() == 0)
    w.add_row({"Lücke", "Kein Beleg ist als Anlagegut erkennbar."});
  if (h["anderer_satz"].get<int64_t>() > 0)
    w.add_row({"Lücke", std::to_string(h["anderer_satz"].get<int64_t>()) + " Belege tragen weder 19 noch 7 Prozent."});
  return report("vorsteuer-" + today_of(ctx) + ".csv", w);
}

// Reuses zm_meldung, so the upload holds exactly its lines. Each amount is cut to whole euros, so
// 123499 cents becomes 1234.
Result<CsvFile> zm_upload_csv(rpc::CallContext& ctx, const Json& args) {
  auto lines = zm_meldung(ctx, args);
  if (!lines) return lines.error();
  // The portal's import format, version 3.0: plain UTF-8 without byte-order mark,
  // comma-separated, the VAT id with its country code, whole euros, kind L/S/D.
  std::string out = "#v3.0\r\n#ve0002\r\nLaenderkennzeichen,USt-IdNr.,Betrag(EUR),Art der Leistung\r\n";
  for (const auto& l : *lines)
    out += l["laenderkuerzel"].get<std::string>() + "," + l["ustid"].get<std::string>() + "," +
           std::to_string(zm_whole_euros(l["bemessung_cents"].get<int64_t>())) + "," + l["art"].get<std::string>() +
           "\r\n";
  // The file is written as a plain string rather than through CsvWriter, with an explicit UTF-8
  // content type. Its name carries p_von and today's date.
  return CsvFile{"zm-" + args.value("p_von", "") + "-" + today_of(ctx) + ".csv", out, "text/csv;charset=utf-8"};
}

// Lists the ZM rows kept out of the upload. A count line comes before the header and reads Umsatz
// for one item and Umsaetze otherwise.
Result<CsvFile> zm_missing_csv(rpc::CallContext& ctx, const Json& args) {
  auto missing = zm_fehlende_ustid(ctx, args);
  if (!missing) return missing.error();
  CsvWriter w;
  w.add_row({"NICHT GEMELDET — " + std::to_string(missing->size()) + (missing->size() == 1 ? " Umsatz" : " Umsaetze") +
             " ohne brauchbare USt-IdNr."});
  w.add_row({"Beleg", "Tag", "Empfaenger", "Betrag EUR", "Grund"});
  for (const auto& m : *missing)
    w.add_row({m["nummer"].get<std::string>(), m["tag"].get<std::string>(), m["empfaenger"].get<std::string>(),
               amount(m["bemessung_cents"].get<int64_t>()), m["klartext"].get<std::string>()});
  return report("zm-fehlende-ustid-" + args.value("p_von", "") + "-" + today_of(ctx) + ".csv", w);
}

// Exports the OSS return of one quarter: sums per country and rate, plus a separate list of items
// that could not be classed.
Result<CsvFile> oss_csv(rpc::CallContext& ctx, const Json& args) {
  auto area = kit::text_param(args, "p_workspace", "p_workspace muss eine Bereichs-ID sein.");
  if (!area) return area.error();
  auto year = int_param(args, "p_jahr", 2000, 2100);
  if (!year) return year.error();
  auto quarter = int_param(args, "p_quartal", 1, 4);
  if (!quarter) return quarter.error();
  if (auto st = may_read_tax(ctx, *area); !st) return st.error();
  auto company = company_of_area(ctx.session, *area);
  if (!company) return company.error();
  // Either the small-business flag or inactive OSS refuses the export with P0001, after the read
  // right has passed.
  if (company->small_business || !company->oss_active)
    return make_error("P0001", "Eine OSS-Meldung gibt es nur bei aktivem OSS und ohne Kleinunternehmerregelung.");
  const int q = static_cast<int>(*quarter);
  const int y = static_cast<int>(*year);
  // Quarter q covers months 3q-2 to 3q. Q3 of 2024 runs from 2024-07-01 to the month end of
  // September.
  const std::string from = format_iso(CivilDate(y, static_cast<unsigned>(q * 3 - 2), 1));
  const std::string to = format_iso(month_end(y, static_cast<unsigned>(q * 3)));
  auto rows = ctx.session.query(
      "SELECT land, satz_prozent, netto_cents, steuer_cents, oss_klasse, tag, beleg_nummer, land_roh, hinweis FROM "
      "oss_verkaeufe WHERE workspace_id = ?1 AND tag >= ?2 AND tag <= ?3 AND oss_klasse IN ('oss', 'unklar') ORDER BY "
      "tag DESC, beleg_id, position",
      {*area, from, to});
  if (!rows) return rows.error();
  struct Sum {
    int64_t count = 0, net = 0, tax = 0;
  };
  std::map<std::pair<std::string, std::string>, Sum> groups;
  std::vector<std::vector<std::string>> unclear;
  int64_t net = 0, tax = 0, count = 0;
  for (const auto& c : rows->rows) {
    // unklar rows go only into the appendix, with placeholders for a missing number, country or
    // reason. They add to no sum.
    if (text_of(c[4]) == "unklar") {
      unclear.push_back({text_of(c[5]), text_of(c[6]).empty() ? "(ohne Nummer)" : text_of(c[6]),
                         text_of(c[7]).empty() ? "(kein Land am Beleg)" : text_of(c[7]), "", amount(int_of(c[2])),
                         text_of(c[8]).empty() ? "Ohne Angabe des Empfängerlands nicht bestimmbar." : text_of(c[8])});
      continue;
    }
    // std::map orders the grouped rows by country, then by rate text.
    Sum& s = groups[{text_of(c[0]), text_of(c[1])}];
    ++s.count;
    s.net += int_of(c[2]);
    s.tax += int_of(c[3]);
    ++count;
    net += int_of(c[2]);
    tax += int_of(c[3]);
  }
  const std::string period = std::to_string(y) + " Q" + std::to_string(q);
  CsvWriter w;
  w.add_row({"Meldezeitraum", "Verbrauchsmitgliedstaat", "Steuersatz", "Vorgaenge", "Bemessungsgrundlage EUR",
             "Steuerbetrag EUR"});
  for (const auto& [key, s] : groups)
    w.add_row({period, key.first, rate_cell(key.second), std::to_string(s.count), amount(s.net), amount(s.tax)});
  // The Summe row counts only classified items.
  w.add_row({"Summe", "", "", std::to_string(count), amount(net), amount(tax)});
  // The appendix appears only when some item was unclear, set off from the table by empty rows.
  if (!unclear.empty()) {
    w.add_row({});
    w.add_row({period, "NICHT ENTHALTEN",
               std::to_string(unclear.size()) +
                   " Vorgaenge konnten nicht eingeordnet werden und sind in keiner Zeile oben enthalten."});
    w.add_row({});
    w.add_row({"Tag", "Beleg", "Land am Beleg", "", "Netto EUR", "Grund"});
    for (const auto& u : unclear) w.add_row(u);
  }
  return report("oss-meldung-" + std::to_string(y) + "-Q" + std::to_string(q) + ".csv", w);
}

}  // namespace velkor::books::tax
