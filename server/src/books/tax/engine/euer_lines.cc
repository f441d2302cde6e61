/*
 * Maps an Anlage EÜR line number to the form's wording for a given year. Each form is a row in
 * kForms that points into a constexpr line table. form_for picks the newest form whose from_year
 * is not after the year. euer_line_label and euer_form_name both go through form_for, so a label
 * and the form name shown beside it always come from the same row.
 */
#include "books/tax/engine/euer_lines.h"

#include <array>
#include <string_view>
#include <utility>

namespace velkor::books::tax {
namespace {

// Both views refer to string literals with static storage, so copying a Line or returning its
// parts never dangles.
struct Line {
  std::string_view number;
  std::string_view label;
};

// Anlage EÜR 2024 and later, the lines the chart of accounts uses. Income: 12 as
// Kleinunternehmer, 14 tax-free or not taxable (also own §13b sales), 15 taxable.
constexpr std::array<Line, 21> kLines2024{{
    {"12", "Betriebseinnahmen als umsatzsteuerlicher Kleinunternehmer"},
    {"14",
     "Umsatzsteuerfreie, nicht umsatzsteuerbare Betriebseinnahmen sowie Betriebseinnahmen, für die der "
     "Leistungsempfänger die Umsatzsteuer nach § 13b UStG schuldet"},
    {"15", "Umsatzsteuerpflichtige Betriebseinnahmen"},
    {"27", "Waren, Rohstoffe und Hilfsstoffe einschließlich der Nebenkosten"},
    {"29", "Bezogene Fremdleistungen"},
    {"30", "Ausgaben für eigenes Personal (Gehälter, Löhne und Versicherungsbeiträge)"},
    {"36", "Aufwendungen für geringwertige Wirtschaftsgüter"},
    {"43", "Aufwendungen für Telekommunikation (z. B. Telefon, Internet)"},
    {"44", "Übernachtungs- und Reisenebenkosten bei Geschäftsreisen des Steuerpflichtigen"},
    {"47", "Rechts- und Steuerberatung, Buchführung"},
    {"53", "Miete/Pacht für Geschäftsräume und betrieblich genutzte Grundstücke"},
    {"59", "Beiträge, Gebühren, Abgaben und Versicherungen (ohne solche für Gebäude und Kraftfahrzeuge)"},
    {"60", "Laufende EDV-Kosten (z. B. Beratung, Wartung, Fernwartung)"},
    {"61", "Arbeitsmittel (z. B. Bürobedarf, Porto, Fachliteratur)"},
    {"62", "Werbekosten (z. B. Inserate, Werbespots, Plakate)"},
    {"63", "Bewirtungsaufwendungen (abziehbarer Teil)"},
    {"66", "Übrige unbeschränkt abziehbare Betriebsausgaben"},
    {"68", "Kraftfahrzeugkosten und andere Fahrtkosten"},
    {"16", "Vereinnahmte Umsatzsteuer sowie Umsatzsteuer auf unentgeltliche Wertabgaben"},
    {"17", "Vom Finanzamt erstattete und ggf. verrechnete Umsatzsteuer"},
    {"57", "An das Finanzamt gezahlte und ggf. verrechnete Umsatzsteuer"},
}};

// A view of one dated line table; kForms must stay sorted by ascending from_year because form_for
// keeps the last matching row.
struct Form {
  int from_year;
  const Line* lines;
  size_t count;
};
constexpr std::array<Form, 1> kForms{{{2024, kLines2024.data(), kLines2024.size()}}};

// Starts at the first row, so a year before every from_year, say 2019, still gets the 2024 form
// rather than none.
const Form& form_for(int year) {
  const Form* best = &kForms.front();
  for (const auto& f : kForms)
    if (f.from_year <= year) best = &f;
  return *best;
}

}  // namespace

// The match is an exact string comparison: "15" finds its label, but " 15" or "015" returns "".
// The order of rows in the table does not matter.
std::string euer_line_label(int year, const std::string& line) {
  const Form& f = form_for(year);
  for (size_t i = 0; i < f.count; ++i)
    if (f.lines[i].number == line) return std::string(f.lines[i].label);
  return "";
}

// Names the chosen form's from_year, not the requested year: 2030 gives "Anlage EÜR 2024".
std::string euer_form_name(int year) { return "Anlage EÜR " + std::to_string(form_for(year).from_year); }

}  // namespace velkor::books::tax
