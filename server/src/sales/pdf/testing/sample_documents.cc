/*
 * Builds named sample print documents that cover the tax cases, document types and text edge
 * cases, for the tool that writes e-invoices and PDFs. Each scenario function fills a Sample,
 * usually starting from plain_invoice and changing a few fields. make() turns a Sample into
 * document and item rows and runs the totals engine with a fixed tax-rate table and company
 * settings derived from the small-business flag. It then copies line nets, sums, tax groups and
 * legal notes back. sample_documents() lists the samples under the names used as output file
 * stems. A sample the engine rejects throws std::logic_error, which stops the caller.
 */
#include "sales/pdf/testing/sample_documents.h"

#include <stdexcept>

#include "sales/documents/engine/kinds.h"
#include "sales/documents/engine/totals.h"

namespace velkor::sales::pdf::testing {
namespace {

using documents::engine::CompanySettings;
using documents::engine::DocumentRow;
using documents::engine::ItemRow;
using documents::engine::TaxRateRow;

constexpr const char* kSmallBusinessNote = "Gemäß § 19 UStG wird keine Umsatzsteuer berechnet.";

// The rate table passed to the totals engine. Each id is "rate-" plus the category. Only the
// zero-rate categories carry a note text.
std::vector<TaxRateRow> tax_rates() {
  auto row = [](const char* category, const char* rate, const char* label, std::optional<std::string> note) {
    TaxRateRow r;
    r.id = std::string("rate-") + category;
    r.category = category;
    r.rate = rate;
    r.label = label;
    r.note = std::move(note);
    return r;
  };
  return {
      row("standard", "19", "Regelsteuersatz", std::nullopt),
      row("reduced", "7", "Ermäßigt", std::nullopt),
      row("zero", "0", "Steuerfreie Ausfuhr", "Steuerfreie Ausfuhrlieferung (§ 4 Nr. 1a UStG)."),
      row("exempt", "0", "Steuerfrei (§4)", "Steuerfreie Leistung nach § 4 Nr. 21 UStG."),
      row("reverse_charge", "0", "Reverse Charge (§13b)",
          "Steuerschuldnerschaft des Leistungsempfängers (Reverse Charge, § 13b UStG)."),
      row("intra_community", "0", "Innergemeinschaftlich",
          "Steuerfreie innergemeinschaftliche Lieferung (§ 4 Nr. 1b i. V. m. § 6a UStG)."),
  };
}

// A full issuer with tax number, VAT id, register and representatives. Its country is a code,
// whereas the small issuer below gives a country name.
Json issuer_gmbh() {
  return {{"name", "Brandt & Kessler Werkstätten GmbH"},
          {"street", "Hafenstraße 12"},
          {"zip", "20457"},
          {"city", "Hamburg"},
          {"country", "DE"},
          {"email", "rechnung@brandt-kessler.de"},
          {"phone", "+49 40 3861 2290"},
          {"website", "www.brandt-kessler.de"},
          {"bank", "Hamburger Sparkasse"},
          {"iban", "DE89 3704 0044 0532 0130 00"},
          {"bic", "COBADEFFXXX"},
          {"tax_number", "22/815/08154"},
          {"vat_id", "DE 123 456 704"},
          {"register_court", "Amtsgericht Hamburg"},
          {"register_number", "HRB 148213"},
          {"representatives", "Anna Brandt, Jonas Kessler"},
          {"seat", "Hamburg"},
          {"legal_form", "gmbh"}};
}

// A Kleinunternehmerin: tax number only, no VAT id, no register.
Json issuer_small() {
  return {{"name", "Lena Vogt Grafikdesign"},
          {"street", "Lindenweg 3"},
          {"zip", "04109"},
          {"city", "Leipzig"},
          {"country", "Deutschland"},
          {"email", "hallo@lenavogt.de"},
          {"phone", "0341 998877"},
          {"bank", "Sparkasse Leipzig"},
          {"iban", "DE02120300000000202051"},
          {"bic", "BYLADEM1001"},
          {"tax_number", "231/456/78901"},
          {"legal_form", "sole_proprietor"}};
}

// vat_id and email default to empty strings, and both keys are still written, so a recipient
// always carries them. The address is a nested object, unlike the flat issuer.
Json recipient(const char* company, const char* name, const char* street, const char* zip, const char* city,
               const char* country, const char* vat_id = "", const char* email = "") {
  Json r = {{"company", company},
            {"name", name},
            {"email", email},
            {"vat_id", vat_id},
            {"address", {{"street", street}, {"zip", zip}, {"city", city}, {"country", country}}}};
  return r;
}

// The country is left empty.
Json recipient_domestic() {
  return recipient("Nordlicht Gastronomie KG", "Martina Ohlsen", "Große Elbstraße 145", "22767", "Hamburg", "", "",
                   "buchhaltung@nordlicht-gastro.de");
}

// price_cents is the net unit price. quantity and discount are decimal strings, and discount is a
// percentage from "0" to "100".
struct Line {
  std::string description;
  std::string quantity;
  std::string unit;
  int64_t price_cents;
  std::string discount = "0";
  std::string category = "standard";
};

// Every sample is issued on 2026-03-02 unless a scenario changes it. delivery, due and terms stay
// unset unless a scenario sets them.
struct Sample {
  std::string doc_type = "invoice";
  std::string number;
  CivilDate issue{2026, 3, 2};
  std::optional<CivilDate> delivery;
  std::optional<CivilDate> due;
  std::optional<std::string> terms;
  Json recipient;
  Json issuer;
  std::vector<Line> lines;
  bool small_business = false;
};

// The note is only set for small business. The legal form follows the same flag.
CompanySettings company_of(bool small_business) {
  CompanySettings c;
  c.small_business = small_business;
  if (small_business) c.small_business_note = kSmallBusinessNote;
  c.legal_form = small_business ? "sole_proprietor" : "gmbh";
  return c;
}

PrintDocument make(const Sample& s) {
  DocumentRow d;
  // Ids are derived from the number, so they stay unique across the set only while the numbers do.
  d.id = "doc-" + s.number;
  d.workspace_id = "ws-sample";
  d.doc_type = s.doc_type;
  d.status = "finalized";
  d.number = s.number;
  d.recipient = s.recipient;
  d.issuer = s.issuer;
  d.issue_date = s.issue;
  d.delivery_date = s.delivery;
  d.due_date = s.due;
  d.payment_terms = s.terms;
  d.intro = "Vielen Dank für Ihren Auftrag. Wir berechnen Ihnen folgende Leistungen:";
  d.outro = "Mit freundlichen Grüßen";
  // The finalisation time is 09:30 UTC on the issue date, for example "2026-03-02T09:30:00Z".
  d.finalized_at = format_iso(s.issue) + "T09:30:00Z";

  std::vector<ItemRow> items;
  for (const Line& l : s.lines) {
    ItemRow item;
    // Positions start at 0 and ids at 1, so the first line is position 0 with id "item-1".
    item.position = static_cast<int>(items.size());
    item.id = "item-" + std::to_string(item.position + 1);
    item.description = l.description;
    item.quantity = l.quantity;
    item.unit = l.unit;
    item.unit_price_net_cents = Cents(l.price_cents);
    item.discount_percent = l.discount;
    item.tax_category = l.category;
    items.push_back(std::move(item));
  }
  const std::vector<TaxRateRow> rates = tax_rates();
  auto totals = documents::engine::calculate_totals(d, items, rates, company_of(s.small_business));
  if (!totals) throw std::logic_error("sample " + s.number + ": " + totals.error().message);
  // The engine's lines are read by the same index as items, which assumes it returns one line per
  // item, in order.
  for (size_t i = 0; i < items.size(); ++i) items[i].line_net_cents = totals->lines[i].line_net_cents;
  d.total_net_cents = totals->total_net_cents;
  d.total_tax_cents = totals->total_tax_cents;
  d.total_gross_cents = totals->total_gross_cents;
  d.tax_groups = totals->tax_groups;
  d.legal_notes = totals->legal_notes;

  PrintDocument p;
  p.document = std::move(d);
  p.items = std::move(items);
  p.recipient = s.recipient;
  p.issuer = s.issuer;
  p.kind_label = documents::engine::kind_label(s.doc_type, {});
  // Every sample is printed as a tax document, credit notes and cancellations included.
  p.tax_document = true;
  p.small_business = s.small_business;
  return p;
}

Sample plain_invoice() {
  Sample s;
  s.number = "RE-2026-0042";
  s.delivery = CivilDate{2026, 2, 27};
  s.due = CivilDate{2026, 3, 16};
  s.terms = "Zahlbar innerhalb von 14 Tagen ohne Abzug.";
  s.recipient = recipient_domestic();
  s.issuer = issuer_gmbh();
  // Gross-free nets before rounding: 3.5 × 8900 = 31150, 2 × 4750 = 9500 and 1 × 4500.
  s.lines = {{"Wartung der Kühlanlage, Küche", "3.5", "Std", 8900},
             {"Dichtungssatz Kühlzelle", "2", "Stück", 4750},
             {"Anfahrtspauschale", "1", "pauschal", 4500}};
  return s;
}

// Odd quantities and prices so that the discounted net price has no short decimal form.
Sample discounts() {
  Sample s = plain_invoice();
  s.number = "RE-2026-0043";
  // The nets do not come out even: 3 × 33333 = 99999 less 10 % is 89999.1, 1.5 × 8900 = 13350 less
  // 12.5 % is 11681.25, and 7.25 × 1199 = 8692.75 less 3 % is 8431.9675. A 100 % discount leaves a
  // line worth 0.
  s.lines = {{"Edelstahl-Arbeitstisch 120 × 60 cm", "3", "Stück", 33333, "10"},
             {"Montage vor Ort", "1.5", "Std", 8900, "12.5"},
             {"Kabelkanal", "7.25", "m", 1199, "3"},
             {"Probelauf (Kulanz)", "1", "pauschal", 6000, "100"},
             {"Reinigungsmittel", "4", "l", 995}};
  return s;
}

Sample mixed_rates() {
  Sample s = plain_invoice();
  s.number = "RE-2026-0044";
  // Standard and reduced lines together, so the document holds more than one tax category.
  s.lines = {{"Schulung Hygiene (HACCP)", "6", "Stunden", 9500},
             {"Handbuch „Hygiene in der Gastronomie“", "4", "Stück", 2490, "0", "reduced"},
             {"Lebensmittel-Teststreifen", "10", "Stk.", 379, "0", "reduced"},
             {"Anfahrt", "84", "km", 45}};
  return s;
}

Sample small_business() {
  Sample s;
  s.number = "2026-017";
  s.due = CivilDate{2026, 3, 16};
  s.terms = "Zahlbar innerhalb von 14 Tagen.";
  s.recipient = recipient("Café Kranich", "Jana Roth", "Karl-Liebknecht-Straße 27", "04107", "Leipzig", "Deutschland");
  s.issuer = issuer_small();
  s.small_business = true;
  // The small-business issuer, with no delivery date, and lines in the small_business and exempt
  // categories.
  s.lines = {{"Logo-Entwurf in drei Varianten", "1", "pauschal", 45000, "0", "small_business"},
             {"Speisekarte, Satz und Reinzeichnung", "5", "Std", 6500, "0", "small_business"},
             {"Workshop Markenauftritt für Auszubildende", "2", "Std", 7000, "0", "exempt"}};
  return s;
}

Sample reverse_charge() {
  Sample s = plain_invoice();
  s.number = "RE-2026-0045";
  // A foreign recipient with a VAT id, and every line in the reverse_charge category.
  s.recipient = recipient("Atelier Lumière SARL", "Camille Durand", "12 Rue de la Paix", "75002", "Paris", "Frankreich",
                          "FR40303265045", "compta@atelier-lumiere.fr");
  s.lines = {{"Planung Ladeneinrichtung (Beratungsleistung)", "12", "Std", 11000, "0", "reverse_charge"},
             {"Technische Zeichnungen", "1", "pauschal", 85000, "0", "reverse_charge"}};
  return s;
}

// No delivery date of its own: the issue date counts as the date of supply.
Sample intra_community() {
  Sample s = plain_invoice();
  s.number = "RE-2026-0046";
  s.delivery.reset();
  s.recipient = recipient("Alpenholz Handels GmbH", "Stefan Huber", "Mariahilfer Straße 88", "1070", "Wien",
                          "Österreich", "ATU12345678");
  s.lines = {{"Eichenbohlen, kammergetrocknet", "1250", "kg", 385, "0", "intra_community"},
             {"Edelstahl-Beschläge Satz B", "40", "Stück", 2150, "5", "intra_community"}};
  return s;
}

Sample credit_note() {
  Sample s = plain_invoice();
  // Copies the plain invoice but drops the due date, and one description refers to the plain
  // invoice's number.
  s.doc_type = "credit_note";
  s.number = "BE-2026-0003";
  s.due.reset();
  s.terms = "Der Betrag wird Ihrem Konto innerhalb von 7 Tagen gutgeschrieben.";
  s.lines = {{"Gutschrift: zurückgenommene Dichtungssätze aus RE-2026-0042", "2", "Stück", 4750},
             {"Gutschrift Anfahrt (Terminverschiebung)", "1", "pauschal", 4500}};
  return s;
}

// The discount sample cancelled: the prices negated, the quantities unchanged.
Sample cancellation() {
  Sample s = discounts();
  s.doc_type = "cancellation";
  s.number = "BE-2026-0004";
  s.issue = CivilDate{2026, 3, 9};
  s.due.reset();
  s.terms = "Storno zu Rechnung RE-2026-0043.";
  // Only the price changes sign. For example, 33333 becomes -33333, while quantity and discount
  // stay as in the discount sample.
  for (Line& l : s.lines) l.price_cents = -l.price_cents;
  return s;
}

Sample sixty_lines() {
  Sample s = plain_invoice();
  s.number = "RE-2026-0047";
  s.lines.clear();
  // Enough rows for several pages. For i = 1 to 60 the quantity cycles through 2, 3, 4, 1 and the
  // price is 7500 + 125 × (i % 7), so i = 6 gives 8250. Every tenth row has 5 % off, and every
  // third row is in the reduced category.
  for (int i = 1; i <= 60; ++i) {
    const std::string n = std::to_string(i);
    s.lines.push_back({"Montageabschnitt " + n + ": Leitungen verlegen und prüfen", std::to_string(1 + i % 4), "Std",
                       7500 + 125 * (i % 7), i % 10 == 0 ? "5" : "0", i % 3 == 0 ? "reduced" : "standard"});
  }
  return s;
}

Sample long_texts() {
  Sample s = plain_invoice();
  s.number = "RE-2026-0048";
  // Embedded line breaks, including an empty line, and a second description opening with one very
  // long unbroken word test line breaking in layout and XML.
  s.lines = {{"Umbau der Großküche im Erdgeschoss\n– Demontage der alten Spülstraße\n– Neuinstallation der "
              "Abluftanlage mit Wärmerückgewinnung\n– Anschluss an die bestehende Gebäudeleittechnik\n\nDie Arbeiten "
              "wurden in Abstimmung mit dem Küchenchef außerhalb der Öffnungszeiten ausgeführt.",
              "1", "pauschal", 1284000},
             {"Donaudampfschifffahrtsgesellschaftskapitänskajütenreinigungsmittelnachfüllpackung "
              "(Sonderbestellung, Lieferzeit vier Wochen, bitte kühl und trocken lagern)",
              "12", "Stück", 1890},
             {"Dokumentation", "1", "Monat", 25000}};
  return s;
}

Sample umlauts() {
  Sample s = plain_invoice();
  s.number = "RE-2026-0049";
  // Letters outside German, such as Polish ones, in names and places.
  s.recipient = recipient("Żółć Meble Sp. z o.o.", "Łucja Żółć", "ul. Piotrkowska 104", "90-001", "Łódź", "Polen");
  s.lines = {{"Überprüfung der Schränke für Łódź — Größe „XL“", "2", "Tage", 56000},
             {"Ersatzteile (Scharniere, Griffe)", "24", "Stk", 385}};
  return s;
}

Sample hostile_characters() {
  Sample s = plain_invoice();
  s.number = "RE-2026-0050";
  // Angle brackets, ampersands, both kinds of quotes and the control characters \x07 and \x01
  // appear in text that has to go into XML and PDF. The country is a lowercase code.
  s.recipient = recipient("Müller & <Söhne>\x07 \"GmbH\"", "Jörg O'Neill", "Äußere Bayreuther Str. 1 & 3", "90409",
                          "Nürnberg", "de");
  // The buyer reference is added after recipient() builds the object, since that helper takes no
  // such parameter.
  s.recipient["buyer_reference"] = "04011000-12345-67";
  s.lines = {{"Reparatur <Ventil> & Dichtung \"A\"\x01", "1", "Stück", 12900},
             {"Kleinmaterial 'diverses'", "1", "pauschal", 1250}};
  return s;
}

}  // namespace

std::vector<std::pair<std::string, PrintDocument>> sample_documents() {
  std::vector<std::pair<std::string, PrintDocument>> out;
  out.emplace_back("rechnung", make(plain_invoice()));
  out.emplace_back("rabatte", make(discounts()));
  out.emplace_back("gemischt", make(mixed_rates()));
  out.emplace_back("kleinunternehmer", make(small_business()));
  out.emplace_back("reverse_charge", make(reverse_charge()));
  out.emplace_back("innergemeinschaftlich", make(intra_community()));
  out.emplace_back("gutschrift", make(credit_note()));
  // The cancellation is built separately so it can refer to the discount sample's number and its
  // default issue date, 2026-03-02.
  PrintDocument storno = make(cancellation());
  storno.cancelled_number = "RE-2026-0043";
  storno.cancelled_issue_date = CivilDate{2026, 3, 2};
  out.emplace_back("storno", std::move(storno));
  out.emplace_back("sechzig_positionen", make(sixty_lines()));
  out.emplace_back("lange_texte", make(long_texts()));
  out.emplace_back("umlaute", make(umlauts()));
  out.emplace_back("sonderzeichen", make(hostile_characters()));
  return out;
}

// Derived from the small-business flag alone, so it matches the settings make() passed to the
// engine for that document.
CompanySettings sample_company(const PrintDocument& doc) { return company_of(doc.small_business); }

}  // namespace velkor::sales::pdf::testing
