/*
 * Renders the tax reports as CSV downloads behind one function endpoint. steuer_csv reads
 * p_bericht and runs the matching report inside one database read. It then either passes on a
 * finished file from the cross-border makers or renders the JSON of the UStVA or the EÜR into rows
 * itself. ustva_rows lays out the Kennzahlen in form order with their official wording, followed
 * by the totals and the notes on amounts to enter by hand or not captured. Errors become HTTP
 * statuses with a JSON error text.
 */
#include "books/tax/reports/tax_csv.h"

#include <cstdlib>

#include "books/tax/reports/cross_border_csv.h"
#include "books/tax/reports/euer.h"
#include "books/tax/reports/ustva.h"
#include "common/csv.h"

namespace velkor::books::tax {
namespace {

// Wording of the Kennzahlen as the USt 1 A form prints them.
const char* kz_label(const std::string& kz) {
  static const std::map<std::string, const char*> labels = {
      {"81", "Steuerpflichtige Umsätze zum Steuersatz von 19 % — Bemessungsgrundlage"},
      {"86", "Steuerpflichtige Umsätze zum Steuersatz von 7 % — Bemessungsgrundlage"},
      {"35", "Umsätze, die anderen Steuersätzen unterliegen — Bemessungsgrundlage"},
      {"36", "Umsätze, die anderen Steuersätzen unterliegen — Steuer"},
      {"41", "Innergemeinschaftliche Lieferungen an Abnehmer mit USt-IdNr."},
      {"43", "Weitere steuerfreie Umsätze mit Vorsteuerabzug (z. B. Ausfuhrlieferungen)"},
      {"48", "Steuerfreie Umsätze ohne Vorsteuerabzug"},
      {"21", "Nicht steuerbare sonstige Leistungen gem. § 18b Satz 1 Nr. 2 UStG"},
      {"45", "Übrige nicht steuerbare Umsätze (Leistungsort nicht im Inland)"},
      {"60", "Steuerpflichtige Umsätze, für die der Leistungsempfänger die Steuer nach § 13b Abs. 5 UStG schuldet"},
      {"89", "Innergemeinschaftliche Erwerbe zum Steuersatz von 19 % — Bemessungsgrundlage"},
      {"93", "Innergemeinschaftliche Erwerbe zum Steuersatz von 7 % — Bemessungsgrundlage"},
      {"95", "Innergemeinschaftliche Erwerbe zu anderen Steuersätzen — Bemessungsgrundlage"},
      {"98", "Innergemeinschaftliche Erwerbe zu anderen Steuersätzen — Steuer"},
      {"91", "Innergemeinschaftliche Erwerbe, steuerfrei nach § 4b UStG"},
      {"46",
       "Sonstige Leistungen nach § 3a Abs. 2 UStG eines im übrigen Gemeinschaftsgebiet ansässigen "
       "Unternehmers (§ 13b Abs. 1 UStG) — Bemessungsgrundlage"},
      {"47", "Sonstige Leistungen eines im übrigen Gemeinschaftsgebiet ansässigen Unternehmers — Steuer"},
      {"84", "Andere Leistungen (§ 13b Abs. 2 Nr. 1, 2, 4 bis 12 UStG) — Bemessungsgrundlage"},
      {"85", "Andere Leistungen (§ 13b Abs. 2 Nr. 1, 2, 4 bis 12 UStG) — Steuer"},
      {"66", "Vorsteuerbeträge aus Rechnungen von anderen Unternehmern (§ 15 Abs. 1 Satz 1 Nr. 1 UStG)"},
      {"61",
       "Vorsteuerbeträge aus dem innergemeinschaftlichen Erwerb von Gegenständen (§ 15 Abs. 1 Satz 1 Nr. 3 "
       "UStG)"},
      {"67", "Vorsteuerbeträge aus Leistungen im Sinne des § 13b UStG (§ 15 Abs. 1 Satz 1 Nr. 4 UStG)"},
  };
  auto it = labels.find(kz);
  // An unknown Kennzahl still gets a row, with a fixed placeholder wording.
  return it == labels.end() ? "Ohne hinterlegte Bezeichnung" : it->second;
}

bool is_tax_field(const std::string& kz) {
  // These keys hold tax amounts; every other Kennzahl is labelled as a base.
  return kz == "36" || kz == "47" || kz == "85" || kz == "98" || kz == "66" || kz == "61" || kz == "67";
}

// Form order: sales, tax-free, §13b out, acquisitions, §13b in, input tax; others after, by key.
std::vector<std::string> form_order(const Json& kennzahlen, bool compact) {
  static const std::vector<std::string> full = {"81", "86", "35", "36", "41", "43", "48", "21", "45", "60", "89",
                                                "93", "95", "98", "91", "46", "47", "84", "85", "66", "61", "67"};
  // The compact list is always printed in full, with absent keys as 0, while the full list shows
  // only the keys the return contains. Keys outside the chosen list follow, sorted as text, so in
  // compact mode "89" comes after "66".
  std::vector<std::string> out = compact ? std::vector<std::string>{"81", "86", "41", "60", "48", "66"} : full;
  std::vector<std::string> rest;
  for (const auto& [k, v] : kennzahlen.items())
    if (std::find(out.begin(), out.end(), k) == out.end()) rest.push_back(k);
  if (!compact) {
    std::vector<std::string> present;
    for (const auto& k : out)
      if (kennzahlen.contains(k)) present.push_back(k);
    out = present;
  }
  std::sort(rest.begin(), rest.end());
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

std::string amount(int64_t cents) { return csv_amount(Cents(cents)); }
int64_t cents_at(const Json& j, const char* key) { return j.value(key, int64_t{0}); }

std::string join(const Json& list, const std::string& sep) {
  std::string out;
  for (const auto& v : list) out += (out.empty() ? "" : sep) + v.get<std::string>();
  return out;
}

rpc::FunctionAnswer failure(const Error& e) {
  // Both bad parameters (22023) and a missing company (P0001) become 400. Permission errors become
  // 403 and anything else 500.
  const int status = e.code == "42501" ? 403 : e.code == "22023" ? 400 : e.code == "P0001" ? 400 : 500;
  return rpc::FunctionAnswer{status, Json{{"error", e.message}}};
}

rpc::FunctionAnswer file(std::string name, const CsvWriter& csv) {
  rpc::FunctionAnswer a;
  a.file = csv.str();
  a.content_type = std::string(kCsvContentType);
  a.file_name = std::move(name);
  return a;
}

void ustva_rows(CsvWriter& csv, const Json& u, bool compact) {
  const Json& kz = u["kennzahlen"];
  if (compact)
    csv.add_row({"Kennzahl", "Bezeichnung", "Betrag EUR"});
  else
    csv.add_row({"Kennzahl", "Amtliche Bezeichnung", "Art", "Betrag EUR"});
  for (const auto& k : form_order(kz, compact)) {
    // A key can be missing here only in compact mode, and it is then printed as 0.
    const int64_t v = kz.contains(k) ? kz[k].get<int64_t>() : 0;
    if (compact)
      csv.add_row({k, kz_label(k), amount(v)});
    else
      csv.add_row({k, kz_label(k), is_tax_field(k) ? "Steuerbetrag" : "Bemessungsgrundlage", amount(v)});
  }
  csv.add_row({});
  const int64_t due = cents_at(u, "zahllast");
  if (compact) {
    csv.add_row({"", "Umsatzsteuer", amount(cents_at(u, "umsatzsteuer"))});
    csv.add_row({"", "Vorsteuer", amount(cents_at(u, "vorsteuer"))});
    // The compact form prints the amount without its sign and names the direction instead: a
    // zahllast of -12345 prints as "Erstattung" with the amount of 12345 cents.
    csv.add_row({"", due < 0 ? "Erstattung" : "Zahllast", amount(std::llabs(due))});
    return;
  }
  csv.add_row({"", "Umsatzsteuer", "Steuerbetrag", amount(cents_at(u, "umsatzsteuer"))});
  csv.add_row({"", "Vorsteuer", "Steuerbetrag", amount(cents_at(u, "vorsteuer"))});
  // The full form keeps the sign, so a refund shows as a negative Zahllast.
  csv.add_row({"", "Zahllast", "Steuerbetrag", amount(due)});
  for (const char* list : {"selbst_eintragen", "fehlt_noch"}) {
    const bool by_hand = std::string(list) == "selbst_eintragen";
    // Each note gets a blank line, then a row with its Kennzahlen joined by "/" and its net amount
    // (empty when 0), then a row with its reason.
    for (const auto& n : u[list]) {
      csv.add_row({});
      const int64_t net = n.value("netto_cents", int64_t{0});
      csv.add_row({join(n["kennzahlen"], "/"), by_hand ? "Von Hand einzutragen" : "Im Programm nicht erfasst", "",
                   net != 0 ? amount(net) : ""});
      csv.add_row({"", n.value("grund", "")});
    }
  }
}

}  // namespace

rpc::FunctionAnswer steuer_csv(rpc::FunctionContext& ctx, const Json& body) {
  if (!body.is_object()) return rpc::FunctionAnswer{400, Json{{"error", "Die Anfrage ist kein Objekt."}}};
  const std::string report = body.value("p_bericht", "");
  Json answer;
  std::string name;
  CsvFile other;
  // Every report runs inside a single database read, so its queries share one session. Rendering
  // happens only after the read has finished.
  auto st = ctx.database.read([&](db::Session& s) -> Status {
    rpc::CallContext call{s, ctx.access, ctx.clock};
    if (report == "ustva" || report == "ustva_kompakt") {
      auto u = report_ustva(call, body);
      if (!u) return u.error();
      answer = *u;
      name = "ustva-" + body.value("p_from", "") + "-" + body.value("p_to", "") + ".csv";
      return ok_status();
    }
    if (report == "euer") {
      auto e = report_euer(call, body);
      if (!e) return e.error();
      answer = *e;
      name = "euer-" + std::to_string(answer["jahr"].get<int>()) + ".csv";
      return ok_status();
    }
    using Maker = Result<CsvFile> (*)(rpc::CallContext&, const Json&);
    // The six cross-border reports share one signature and return a complete file, so this table
    // dispatches them by name.
    static const std::map<std::string, Maker> makers = {{"13b", reverse_charge_csv},    {"ig_erwerb", ig_erwerb_csv},
                                                        {"vorsteuer", vorsteuer_csv},   {"zm", zm_upload_csv},
                                                        {"zm_fehlend", zm_missing_csv}, {"oss", oss_csv}};
    auto maker = makers.find(report);
    if (maker == makers.end())
      return make_error("22023",
                        "p_bericht muss „ustva_kompakt“, „ustva“, „euer“, „13b“, „ig_erwerb“, „vorsteuer“, „zm“, "
                        "„zm_fehlend“ oder „oss“ sein.");
    auto made = maker->second(call, body);
    if (!made) return made.error();
    other = *made;
    return ok_status();
  });
  if (!st) return failure(st.error());
  // A name set by a maker marks a finished file, which goes out unchanged with the maker's own
  // content type.
  if (!other.name.empty()) {
    rpc::FunctionAnswer a;
    a.file = other.content;
    a.content_type = other.type;
    a.file_name = other.name;
    return a;
  }
  CsvWriter csv;
  if (report == "euer") {
    csv.add_row({"Einnahmen-Überschuss-Rechnung", std::to_string(answer["jahr"].get<int>())});
    csv.add_row({});
    csv.add_row({"Betriebseinnahmen", amount(cents_at(answer, "einnahmen"))});
    csv.add_row({"Betriebsausgaben", amount(cents_at(answer, "ausgaben"))});
    csv.add_row({"Gewinn", amount(cents_at(answer, "gewinn"))});
    csv.add_row({});
    csv.add_row({"EÜR-Zeile", "Bezeichnung", "Betrag EUR"});
    // Each EÜR line becomes a row, and a line without a label gets "Übrige Betriebsausgaben".
    for (const auto& [line, cents] : answer["ausgaben_nach_zeile"].items())
      csv.add_row({line, answer["zeilen_text"].value(line, "Übrige Betriebsausgaben"), amount(cents.get<int64_t>())});
    return file(name, csv);
  }
  // Only "ustva" and "ustva_kompakt" reach this point, and "ustva_kompakt" selects the compact
  // layout.
  ustva_rows(csv, answer, report == "ustva_kompakt");
  return file(name, csv);
}

}  // namespace velkor::books::tax
