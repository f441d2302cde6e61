// The page layout with a fixed-width measurer, so that page breaks are predictable:
// page numbers, breaks in the table and in tall rows, the totals kept together, the
// blocks that depend on the kind, and the footer area that stays free.
#include "sales/pdf/layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "sales/pdf/render.h"

namespace velkor::sales::pdf {
namespace {

// Every character is half as wide as the font is large.
class FixedMeasure final : public TextMeasure {
 public:
  double width(std::string_view text, bool, bool, double size, double letter_spacing) const override {
    double chars = 0;
    // Only UTF-8 lead bytes and ASCII count, because continuation bytes (10xxxxxx) are skipped, so
    // "Müller" is seven bytes but six characters; at size 10 with no spacing it measures 6 × 5 =
    // 30.
    for (const char c : text) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return chars * (size * 0.5 + letter_spacing);
  }
};

// Quantity 2 and a unit price of half the net keep quantity × price equal to the line net, so the
// default 10000 cents prints as 50,00 € per unit and 100,00 € per line.
documents::engine::ItemRow item(std::string description, int64_t net = 10000) {
  documents::engine::ItemRow row;
  row.description = std::move(description);
  row.quantity = "2";
  row.unit = "Std";
  row.unit_price_net_cents = Cents(net / 2);
  row.tax_category = "standard";
  row.line_net_cents = Cents(net);
  return row;
}

// Totals grow with the row count at 100 € net and 19 % tax per row; two rows give 20000 net, 3800
// tax and 23800 gross, which the header test reads as 238,00 €.
PrintDocument invoice(size_t lines = 2) {
  PrintDocument doc;
  doc.kind_label = "Rechnung";
  doc.tax_document = true;
  doc.document.doc_type = "invoice";
  doc.document.number = "RE-2026-0042";
  doc.document.issue_date = CivilDate(2026, 12, 14);
  doc.document.due_date = CivilDate(2026, 12, 28);
  doc.document.payment_terms = "Zahlbar innerhalb von 14 Tagen ohne Abzug.";
  doc.document.outro = "Vielen Dank für Ihren Auftrag.";
  // The same note is listed twice, and the sums test expects it to be printed once.
  doc.document.legal_notes = {"Es gelten unsere AGB.", "Es gelten unsere AGB."};
  doc.document.total_net_cents = Cents(10000 * static_cast<int64_t>(lines));
  doc.document.total_tax_cents = Cents(1900 * static_cast<int64_t>(lines));
  doc.document.total_gross_cents = Cents(11900 * static_cast<int64_t>(lines));
  // A single tax group covering the whole net makes this the single-rate case, with no per-rate
  // net rows.
  doc.document.tax_groups = {{"standard", "19", doc.document.total_net_cents, doc.document.total_tax_cents, {}}};
  for (size_t i = 0; i < lines; ++i) doc.items.push_back(item("Leistung " + std::to_string(i + 1)));
  doc.recipient = {{"company", "Muster GmbH"},
                   {"name", "Erika Musterfrau"},
                   {"address", {{"street", "Beispielstraße 1"}, {"zip", "10115"}, {"city", "Berlin"}}}};
  doc.issuer = {{"name", "Müller Beratung"}, {"street", "Hauptstraße 5"},     {"zip", "80331"},
                {"city", "München"},         {"tax_number", "143/123/45678"}, {"iban", "DE02120300000000202051"}};
  return doc;
}

DisplayList lay_out(const PrintDocument& doc) {
  // Static, so the measurer outlives every layout that holds a reference to it across all tests.
  static const FixedMeasure measure;
  auto list = layout_document(doc, measure);
  // A layout error records a non-fatal failure with its message and yields an empty list, so the
  // test goes on with zero pages and its own assertions fail.
  EXPECT_TRUE(list.ok()) << (list.ok() ? "" : list.error().message);
  return list.ok() ? std::move(list).value() : DisplayList{};
}

std::vector<std::string> texts(const Page& page) {
  std::vector<std::string> out;
  // Only text runs are collected, in drawing order; boxes, lines and images are skipped.
  for (const Item& item : page.items)
    if (const auto* run = std::get_if<TextRun>(&item)) out.push_back(run->text);
  return out;
}

// Index of the first page with a run that starts with `prefix`; -1 when none.
int page_of(const DisplayList& list, std::string_view prefix) {
  // Pages are scanned in order, so the earliest match wins even when the prefix appears on several
  // pages.
  for (size_t p = 0; p < list.pages.size(); ++p)
    for (const std::string& t : texts(list.pages[p]))
      if (t.starts_with(prefix)) return static_cast<int>(p);
  return -1;
}

// Matches by prefix, unlike count, which needs the whole run text to be equal.
int count_prefix(const DisplayList& list, std::string_view prefix) {
  int n = 0;
  for (const Page& page : list.pages)
    for (const std::string& t : texts(page)) n += t.starts_with(prefix) ? 1 : 0;
  return n;
}

int count(const DisplayList& list, std::string_view text) {
  int n = 0;
  for (const Page& page : list.pages)
    for (const std::string& t : texts(page)) n += t == text ? 1 : 0;
  return n;
}

// The footer is drawn last on each page, opening with its separator, the lowest line.
// Everything before it has to end above that separator.
void expect_body_above_footer(const DisplayList& list) {
  // The separator is taken to be the lowest line on the page, that is the largest y1, since y
  // grows downward; every item drawn before it must reach no lower than the separator.
  for (size_t p = 0; p < list.pages.size(); ++p) {
    const auto& items = list.pages[p].items;
    size_t footer_at = items.size();
    double separator = 0;
    for (size_t i = 0; i < items.size(); ++i) {
      // Starting from 0 with >= means that, among lines at the same height, the one drawn last is
      // taken as the separator.
      if (const auto* line = std::get_if<LineItem>(&items[i]); line && line->y1 >= separator) {
        separator = line->y1;
        footer_at = i;
      }
    }
    // A page that draws no line at all has no separator to check against, which counts as a
    // missing footer.
    ASSERT_LT(footer_at, items.size()) << "page " << p + 1 << " has no footer";
    for (size_t i = 0; i < footer_at; ++i) {
      double bottom = 0;
      // 0.212 of the size is the sans-serif descent used by Metrics::baseline, so this gives the
      // lowest point of the glyphs.
      if (const auto* run = std::get_if<TextRun>(&items[i])) bottom = run->baseline + 0.212 * run->size;
      if (const auto* box = std::get_if<BoxItem>(&items[i])) bottom = box->y + box->h;
      if (const auto* image = std::get_if<ImageItem>(&items[i])) bottom = image->y + image->h;
      // A slanted or vertical line counts by its lower end.
      if (const auto* line = std::get_if<LineItem>(&items[i])) bottom = std::max(line->y1, line->y2);
      EXPECT_LE(bottom, separator + 1e-6) << "page " << p + 1 << ", item " << i;
    }
  }
}

TEST(Layout, PageNumbersOnlyWithTwoOrMorePages) {
  // Two rows fit on a single page, and a single page carries no "Seite" marker.
  const DisplayList one = lay_out(invoice(2));
  ASSERT_EQ(one.pages.size(), 1u);
  EXPECT_EQ(count_prefix(one, "Seite "), 0);

  // Forty rows spill onto exactly three pages, and each page names its own number and the total.
  const DisplayList three = lay_out(invoice(40));
  ASSERT_EQ(three.pages.size(), 3u);
  for (size_t p = 0; p < 3; ++p) {
    const auto t = texts(three.pages[p]);
    EXPECT_NE(std::find(t.begin(), t.end(), "Seite " + std::to_string(p + 1) + " von 3"), t.end()) << p;
  }
  expect_body_above_footer(three);
}

TEST(Layout, ExtremeDesignsStayInsideTheTextArea) {
  struct Case {
    double base, heading, density, margin_x, margin_y;
  };
  // The three cases are large type with wide margins, small type with narrow margins, and large
  // body type with a small heading, narrow sides and a wide top and bottom.
  for (const Case& c : {Case{16, 26, 1.5, 32, 32}, Case{7, 10, 0.8, 6, 6}, Case{16, 10, 0.8, 6, 32}}) {
    PrintDocument doc = invoice(30);
    doc.design.base_size = c.base;
    doc.design.heading_size = c.heading;
    doc.design.density = c.density;
    doc.design.margin_x = c.margin_x;
    doc.design.margin_y = c.margin_y;
    doc.document.intro = "Sehr geehrte Damen und Herren, hiermit berechnen wir Ihnen die folgenden Leistungen.";
    doc.fields = {{"Projekt", "Umbau der Lagerhalle Nord mit neuer Beleuchtung"}};
    // A discount on one row adds the extra discount line inside the table.
    doc.items[3].discount_percent = "5";
    const DisplayList list = lay_out(doc);
    expect_body_above_footer(list);
    // Margins are in millimetres and runs in points: mm × 72 / 25.4, so 32 mm is about 90.71 pt.
    const double left = c.margin_x * 72 / 25.4, right = list.width - left;
    static const FixedMeasure measure;
    for (const Page& page : list.pages) {
      for (const Item& item : page.items) {
        const auto* run = std::get_if<TextRun>(&item);
        if (!run) continue;
        const double w = measure.width(run->text, run->serif, run->bold, run->size, run->letter_spacing);
        EXPECT_GE(run->x, left - 1e-6) << run->text << " at base " << c.base;
        // The measurer adds letter spacing after every character, including the last, so the right
        // edge may exceed the area by one spacing.
        EXPECT_LE(run->x + w, right + run->letter_spacing + 1e-6) << run->text << " at base " << c.base;
      }
    }
    // Even at the largest design the grand total is printed exactly once.
    EXPECT_EQ(count(list, "Gesamtbetrag"), 1);
  }
}

TEST(Layout, TableBreaksBetweenRowsAndRepeatsItsHead) {
  const DisplayList list = lay_out(invoice(40));
  ASSERT_GE(list.pages.size(), 2u);
  // Every page that holds lines starts them under a head; no row is cut in two.
  for (size_t p = 0; p < list.pages.size(); ++p) {
    const auto t = texts(list.pages[p]);
    const bool has_rows =
        std::any_of(t.begin(), t.end(), [](const std::string& s) { return s.starts_with("Leistung "); });
    // The head "Beschreibung" appears once on each page that holds rows and not at all on a page
    // with only the sums, so it repeats after every break.
    EXPECT_EQ(std::count(t.begin(), t.end(), "Beschreibung"), has_rows ? 1 : 0) << "page " << p + 1;
  }
  // Each row name occurs exactly once, so no row is lost or drawn twice on both sides of a break.
  for (int n = 1; n <= 40; ++n) {
    const std::string name = "Leistung " + std::to_string(n);
    EXPECT_EQ(count(list, name), 1) << name;
  }
  EXPECT_EQ(page_of(list, "Leistung 1"), 0);
  EXPECT_GT(page_of(list, "Leistung 40"), 0);
}

TEST(Layout, SumsLegalNotesPaymentAndClosingStayTogether) {
  // Find the first table length that pushes the sums off the page of the last line.
  bool found = false;
  // Lengths are tried from 2 upward until the sums first land on a page other than the last row's;
  // 40 rows would already be past three pages.
  for (size_t lines = 2; lines < 40 && !found; ++lines) {
    const DisplayList list = lay_out(invoice(lines));
    const int last_row = page_of(list, "Leistung " + std::to_string(lines));
    const int sums = page_of(list, "Nettobetrag");
    if (sums == last_row) continue;
    found = true;
    // The sums move as a unit to the very next page rather than being split from the closing
    // parts.
    EXPECT_EQ(sums, last_row + 1);
    // The grand total, the legal note, the payment terms, the payment reference and the closing
    // all have to share the sums' page.
    for (const char* part :
         {"Gesamtbetrag", "Es gelten unsere AGB.", "Zahlbar innerhalb", "Bitte bei der Überweisung", "Vielen Dank"}) {
      EXPECT_EQ(page_of(list, part), sums) << part;
    }
    EXPECT_EQ(count(list, "Es gelten unsere AGB."), 1);  // notes are de-duplicated
    expect_body_above_footer(list);
  }
  EXPECT_TRUE(found);
}

TEST(Layout, PaymentBlockFollowsTheKind) {
  struct Case {
    const char* name;
    bool quote, payable;
    bool terms, reference;
  };
  // In these cases the terms appear for everything except the quote, and the transfer reference
  // only when the document is payable.
  for (const Case& c : {Case{"invoice", false, true, true, true}, Case{"quote", true, false, false, false},
                        Case{"delivery_note", false, false, true, false}}) {
    PrintDocument doc = invoice();
    doc.quote = c.quote;
    doc.payable = c.payable;
    const DisplayList list = lay_out(doc);
    EXPECT_EQ(page_of(list, "Zahlbar innerhalb") >= 0, c.terms) << c.name;
    EXPECT_EQ(page_of(list, "Bitte bei der Überweisung") >= 0, c.reference) << c.name;
  }
  // A draft has no number and so no payment reference.
  PrintDocument draft = invoice();
  // Without a number the document counts as a draft, which marks itself "Entwurf" on the first
  // page.
  draft.document.number.reset();
  const DisplayList list = lay_out(draft);
  EXPECT_EQ(page_of(list, "Bitte bei der Überweisung"), -1);
  EXPECT_EQ(page_of(list, "Entwurf"), 0);
}

TEST(Layout, TaxRowsOnlyForChargedTax) {
  PrintDocument small = invoice();
  small.small_business = true;
  // A small-business group with no tax produces no "zzgl." tax row.
  small.document.tax_groups = {{"small_business", "0", Cents(20000), Cents(0), {}}};
  EXPECT_EQ(count_prefix(lay_out(small), "zzgl."), 0);

  PrintDocument mixed = invoice();
  // Of the three groups only the two that charge tax get a "zzgl." row; the reverse-charge group
  // with zero tax shows its net alone.
  mixed.document.tax_groups = {{"standard", "19", Cents(10000), Cents(1900), {}},
                               {"reduced", "7", Cents(5000), Cents(350), {}},
                               {"reverse_charge", "0", Cents(5000), Cents(0), {}}};
  const DisplayList list = lay_out(mixed);
  EXPECT_EQ(count_prefix(list, "zzgl."), 2);
  EXPECT_EQ(count(list, "zzgl. 19 % USt"), 1);
  EXPECT_EQ(count(list, "zzgl. 7 % USt"), 1);
  // With several rates each net stands beside its tax, and every line shows its rate.
  EXPECT_EQ(count(list, "Netto 19 %"), 1);
  EXPECT_EQ(count(list, "Netto 7 %"), 1);
  EXPECT_EQ(count(list, "Netto Reverse Charge (§13b)"), 1);
  // Counted as an exact run, so this is the table column head and not the tax rows, which carry a
  // rate.
  EXPECT_EQ(count(list, "USt"), 1);  // the column head

  PrintDocument single = invoice();
  EXPECT_EQ(count_prefix(lay_out(single), "Netto "), 0);  // one rate: the document net says it all
}

TEST(Layout, EachLineShowsItsRateAndTaxFreeLinesTheirExemption) {
  // Starting from zero rows, so the two rows pushed below are the only rows in the table.
  PrintDocument doc = invoice(0);
  doc.items.push_back(item("Beratung"));
  doc.items.push_back(item("Export"));
  doc.items[1].tax_category = "zero";
  doc.document.tax_groups = {{"standard", "19", Cents(5000), Cents(950), {}},
                             {"zero", "0", Cents(5000), Cents(0), "Steuerfreie Ausfuhrlieferung (§ 4 Nr. 1a UStG)."}};
  const DisplayList list = lay_out(doc);
  // Each rate appears once, in the rate column of its own row.
  EXPECT_EQ(count(list, "19 %"), 1);
  EXPECT_EQ(count(list, "0 %"), 1);
  // The exemption text of the zero group is printed under the row's description and may wrap into
  // several runs, hence the prefix match and the lower bound.
  EXPECT_GE(count_prefix(list, "Steuerfreie Ausfuhr"), 1);  // wrapped under the description

  // For a small business the rate column is dropped entirely.
  doc.small_business = true;  // no tax shown at all: no rate column
  EXPECT_EQ(count(lay_out(doc), "19 %"), 0);
}

TEST(Layout, ACancellationNamesTheOriginalAndAsksForNoPayment) {
  PrintDocument doc = invoice();
  doc.document.doc_type = "cancellation";
  doc.kind_label = "Storno";
  doc.payable = false;
  doc.cancelled_number = "RE-2026-0007";
  doc.cancelled_issue_date = CivilDate{2026, 11, 2};
  const auto t = texts(lay_out(doc).pages.at(0));
  // The meta block names the cancelled number and the issue date of the document it cancels.
  for (const char* expected : {"Stornonr.", "Storno zu", "RE-2026-0007", "vom", "02.11.2026"})
    EXPECT_NE(std::find(t.begin(), t.end(), expected), t.end()) << expected;
  // A cancellation shows no due date, and neither terms nor a payment reference.
  EXPECT_EQ(std::find(t.begin(), t.end(), "Fällig"), t.end());
  EXPECT_EQ(page_of(lay_out(doc), "Zahlbar innerhalb"), -1);
  EXPECT_EQ(page_of(lay_out(doc), "Bitte bei der Überweisung"), -1);
}

TEST(Layout, AQuoteSpeaksOfItsDateAndValidity) {
  PrintDocument doc = invoice();
  doc.document.doc_type = "quote";
  doc.quote = true;
  doc.payable = false;
  const auto t = texts(lay_out(doc).pages.at(0));
  // A quote labels its number and date as a quote and shows a validity date instead of a due date.
  for (const char* expected : {"Angebotsnr.", "Angebotsdatum", "Gültig bis"})
    EXPECT_NE(std::find(t.begin(), t.end(), expected), t.end()) << expected;
  EXPECT_EQ(std::find(t.begin(), t.end(), "Fällig"), t.end());
}

TEST(Layout, DescriptionTallerThanAPageSplitsByLines) {
  PrintDocument doc = invoice(1);
  std::string description;
  // Each "ZeileN" ends with a newline, so it becomes its own paragraph and its own line, 150 in
  // all, far taller than one page.
  for (int i = 1; i <= 150; ++i) description += "Zeile" + std::to_string(i) + "\n";
  doc.items.push_back(item(description));
  doc.items.push_back(item("Danach"));
  const DisplayList list = lay_out(doc);
  ASSERT_GE(list.pages.size(), 3u);
  // All lines printed once and in order across the pages.
  int previous_page = 0;
  // Each line printed once and on a page no earlier than its predecessor proves the row was split
  // by lines, in order.
  for (int i = 1; i <= 150; ++i) {
    const std::string line = "Zeile" + std::to_string(i);
    ASSERT_EQ(count(list, line), 1) << line;
    const int page = page_of(list, line);
    EXPECT_GE(page, previous_page) << line;
    previous_page = page;
  }
  // The row after the tall one starts no earlier than where the tall one ended.
  EXPECT_GE(page_of(list, "Danach"), previous_page);
  expect_body_above_footer(list);
}

TEST(Layout, SingleWordWiderThanTheLineStaysWhole) {
  PrintDocument doc = invoice(0);
  // 400 characters at half the font size are far wider than any text area.
  const std::string word(400, 'x');
  doc.document.intro = "Vorher " + word + " danach";
  const auto t = texts(lay_out(doc).pages.at(0));
  // wrap puts the overlong word on a line of its own without cutting it, so the word before and
  // the word after each end up on separate lines.
  EXPECT_NE(std::find(t.begin(), t.end(), "Vorher"), t.end());
  EXPECT_NE(std::find(t.begin(), t.end(), word), t.end());
  EXPECT_NE(std::find(t.begin(), t.end(), "danach"), t.end());
}

TEST(Layout, BlankLinesAroundADescriptionTakeNoRoom) {
  // Returns -1.0 when no run on the first page has exactly that text.
  const auto baseline_of = [](const DisplayList& list, const std::string& text) {
    for (const Item& i : list.pages.at(0).items)
      if (const auto* run = std::get_if<TextRun>(&i); run && run->text == text) return run->baseline;
    return -1.0;
  };
  PrintDocument doc = invoice(2);
  const double plain = baseline_of(lay_out(doc), "Leistung 2");
  // Leading and trailing blank lines and spaces must be dropped, or the first row would grow and
  // push the second row's baseline down.
  doc.items[0].description = "\n  Leistung 1 \n\n";
  EXPECT_DOUBLE_EQ(baseline_of(lay_out(doc), "Leistung 2"), plain);
}

TEST(Layout, PicturesAndTheTypographicMinusAreCleaned) {
  PrintDocument doc = invoice(0);
  doc.items.push_back(
      item("Rabatt \xE2\x88\x92"
           "5 \xF0\x9F\x8E\x89 Aktion"));  // U+2212, U+1F389
  const DisplayList list = lay_out(doc);
  // The minus becomes '-' and the emoji is removed; the two spaces left around it collapse because
  // wrap splits at runs of spaces and joins the words with one.
  EXPECT_EQ(count(list, "Rabatt -5 Aktion"), 1);
}

TEST(Layout, HeaderTitleMonogramAndMeta) {
  PrintDocument doc = invoice();
  doc.kind_label = "Bestätigung";
  // An unknown doc_type: the kind label supplies the title, which is printed in upper case.
  doc.document.doc_type = "bestaetigung";  // an own kind
  doc.tax_document = false;
  // Bytes that are not a PNG give no image instead of an error.
  doc.logo_png = "kein PNG";
  const DisplayList list = lay_out(doc);
  const auto t = texts(list.pages.at(0));
  // Dates print day first with dots, the IBAN in groups of four, and the grand total for two rows
  // is 238,00 €.
  for (const char* expected : {"BESTÄTIGUNG", "RE-2026-0042", "MÜ", "Bestätigung-Nr.", "Datum", "14.12.2026", "Fällig",
                               "28.12.2026", "EMPFÄNGER", "Muster GmbH", "10115 Berlin",
                               "Hauptstraße 5 · 80331 München", "Deutschland", "Steuernummer: 143/123/45678",
                               "IBAN: DE02 1203 0000 0000 2020 51", "2 Std", "50,00 €", "100,00 €", "238,00 €"}) {
    EXPECT_NE(std::find(t.begin(), t.end(), expected), t.end()) << expected;
  }
  // Not a tax document and no delivery date: no service date.
  EXPECT_EQ(std::find(t.begin(), t.end(), "Leistungsdatum"), t.end());
  EXPECT_FALSE(std::any_of(list.pages[0].items.begin(), list.pages[0].items.end(),
                           [](const Item& i) { return std::holds_alternative<ImageItem>(i); }));

  PrintDocument nobody = invoice();
  // An empty recipient object prints a placeholder instead of an address block.
  nobody.recipient = Json::object();
  EXPECT_EQ(count(lay_out(nobody), "— kein Empfänger gewählt —"), 1);
  // A tax document shows the service date, the issue date when there is no other.
  EXPECT_EQ(count(lay_out(nobody), "Leistungsdatum"), 1);
}

TEST(Layout, ReadableLogoIsPlacedWithinItsLimits) {
  DisplayList sheet;
  sheet.width = 400;
  sheet.height = 100;
  sheet.pages.emplace_back();
  // A blank sheet rendered at scale 1 gives a wide PNG whose image the test expects in a 4:1
  // ratio.
  auto png = render_png(sheet, 1);
  ASSERT_TRUE(png.ok());
  PrintDocument doc = invoice();
  doc.logo_png = png->at(0);
  const DisplayList list = lay_out(doc);
  const auto& items = list.pages.at(0).items;
  const auto it =
      std::find_if(items.begin(), items.end(), [](const Item& i) { return std::holds_alternative<ImageItem>(i); });
  ASSERT_NE(it, items.end());
  const auto& image = std::get<ImageItem>(*it);
  // 165 pt is 220 × 0.75; the height keeps the 4:1 ratio, so 41.25 pt.
  EXPECT_NEAR(image.w, 165, 1e-6);  // 220 px wide at most
  EXPECT_NEAR(image.h, 165.0 / 4, 1e-6);
  // The top sits at 20 mm, which is about 56.69 pt.
  EXPECT_NEAR(image.y, 20 * 72 / 25.4, 1e-6);
}

TEST(Layout, DiscountRowAndHiddenBlocks) {
  PrintDocument doc = invoice(1);
  doc.items[0].discount_percent = "12.5";
  doc.document.intro = "Wie besprochen:";
  doc.fields = {{"Projekt", "Umbau Nord"}};
  // "12.5" prints with a decimal comma and two decimals, following print_decimal.
  EXPECT_EQ(count(lay_out(doc), "abzüglich 12,50 % Rabatt"), 1);
  EXPECT_EQ(count(lay_out(doc), "Projekt"), 1);
  // "items" and "totals" in the hidden list have no effect; the row and the grand total still
  // print.
  doc.design.hidden = {"intro", "fields", "outro", "items", "totals"};  // the last two always print
  const DisplayList hidden = lay_out(doc);
  EXPECT_EQ(count(hidden, "Leistung 1"), 1);
  EXPECT_EQ(count(hidden, "Gesamtbetrag"), 1);
  EXPECT_EQ(count_prefix(hidden, "Wie besprochen"), 0);
  EXPECT_EQ(count(hidden, "Projekt"), 0);
  EXPECT_EQ(count_prefix(hidden, "Vielen Dank"), 0);
}

TEST(Layout, FooterThatLeavesNoRoomIsAnError) {
  PrintDocument doc = invoice();
  std::string name;
  for (int i = 0; i < 600; ++i) name += "Firma ";
  // 600 repetitions make the issuer name so long that the footer leaves no room for the body on
  // the page.
  doc.issuer["name"] = name;
  static const FixedMeasure measure;
  // Called directly rather than through lay_out, which would record the expected error as a
  // failure.
  auto list = layout_document(doc, measure);
  ASSERT_FALSE(list.ok());
  EXPECT_EQ(list.error().code, "pdf_layout");
  EXPECT_EQ(list.error().message, "Die Fußzeile lässt auf der Seite keinen Platz für den Inhalt.");
}

TEST(CleanText, RemovesWhatTheFontsCannotPrint) {
  const std::map<std::string, std::string> cases{
      {"a\xE2\x88\x92"
       "b",
       "a-b"},                                   // U+2212 minus
      {"10\xE2\x80\xAF%", "10 %"},               // U+202F narrow no-break space
      {"x\x01y\x7Fz", "xyz"},                    // control characters
      {"Zeile 1\nZeile 2", "Zeile 1\nZeile 2"},  // line breaks stay
      {"a\r\nb\rc", "a\nb\nc"},                  // Windows and old Mac line ends
      {"a\tb", "a b"},
      {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD ok", " ok"},        // thumbs up with skin tone
      {"\xE2\x9D\xA4\xEF\xB8\x8F Liebe", " Liebe"},          // heart + variation selector
      {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x92\xBB", ""},  // ZWJ sequence
      {"\xE2\x86\x92 \xE2\x96\xA0 \xE2\xAD\x90", "  "},      // arrow, square, star
      {"gr\xFC\xDF", "gr"},                                  // Latin-1 bytes are invalid UTF-8
      {"\xE0\x80\xAF", ""},                                  // overlong encoding
      {"Müller & Söhne – „Preis“ 5 €", "Müller & Söhne – „Preis“ 5 €"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(clean_text(input), expected) << input;
}

TEST(PrintDecimal, WholeNumbersWithoutDecimalsElseTwo) {
  // Values are rounded to two places, and a result with no fraction prints as an integer, so 1.999
  // becomes 2; 0.005 rounds up to 0,01, there is no thousands separator, and text that is not a
  // number passes through as is.
  const std::map<std::string, std::string> cases{
      {"1", "1"},     {"19.00", "19"},   {"2.5", "2,50"},  {"0.333", "0,33"}, {"0.005", "0,01"},
      {"1.999", "2"}, {"-1.5", "-1,50"}, {"1000", "1000"}, {"abc", "abc"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(print_decimal(input), expected) << input;
}

}  // namespace
}  // namespace velkor::sales::pdf
