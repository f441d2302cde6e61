// Drawing with the real fonts: the measurer against the drawn text, the PDF with its
// embedded fonts, the PNG pages and golden images of a laid-out invoice. The golden
// files are rewritten with VELKOR_UPDATE_GOLDEN=1; look at them before committing.
#include "sales/pdf/render.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/source_dir.h"
#include "sales/pdf/layout.h"

namespace velkor::sales::pdf {
namespace {

// Golden images are kept under the source tree rather than the build tree, so a run with
// VELKOR_UPDATE_GOLDEN=1 overwrites the checked-in files themselves.
const std::filesystem::path kGoldenDir =
    std::filesystem::path(velkor::testing::source_dir()) / "server/src/sales/pdf/testdata";

// Width and height from the PNG header (IHDR follows the 8-byte signature).
std::pair<uint32_t, uint32_t> png_dimensions(const std::string& png) {
  // A PNG needs at least 24 bytes to reach the height: 8 bytes of signature, 4 of chunk length, 4
  // of chunk type, then 4 each for width and height. Bytes 1 to 3 of the signature spell "PNG".
  // Shorter or other input yields {0, 0}.
  if (png.size() < 24 || png.compare(1, 3, "PNG") != 0) return {0, 0};
  // Big-endian read of four bytes. Each byte is cast to unsigned char first, so that a byte above
  // 0x7F is not sign-extended into the upper bits.
  const auto be32 = [&](size_t at) {
    return (static_cast<uint32_t>(static_cast<unsigned char>(png[at])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(png[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(png[at + 2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(png[at + 3]));
  };
  // The width sits at 16 = 8 (signature) + 4 (length) + 4 ("IHDR"), and the height follows it at
  // 20.
  return {be32(16), be32(20)};
}

// A display list with a single page holding the given items; all other list fields keep their
// defaults.
DisplayList one_page(std::vector<Item> items) {
  DisplayList list;
  list.pages.push_back(Page{std::move(items)});
  return list;
}

// Filled by hand without the totals engine, so row nets and sums are written as fixed numbers and
// must be kept consistent with one another when edited.
PrintDocument sample_invoice() {
  PrintDocument doc;
  doc.kind_label = "Rechnung";
  doc.document.doc_type = "invoice";
  doc.tax_document = true;
  doc.document.number = "RE-2026-0042";
  doc.payment_code = "BCD\n002\n1\nSCT\n\nMüller Beratung GmbH\nDE02120300000000202051\nEUR1238.25\n\n\nRE-2026-0042";
  doc.document.issue_date = CivilDate(2026, 12, 14);
  doc.document.delivery_date = CivilDate(2026, 12, 10);
  doc.document.due_date = CivilDate(2026, 12, 28);
  doc.document.intro = "Sehr geehrte Frau Musterfrau,\nfür unsere Leistungen im Dezember berechnen wir Ihnen:";
  doc.document.payment_terms = "Zahlbar innerhalb von 14 Tagen ohne Abzug.";
  doc.document.outro = "Vielen Dank für die gute Zusammenarbeit.";
  doc.document.legal_notes = {"Bitte bewahren Sie diese Rechnung zehn Jahre auf."};
  // Only the row fields the layout prints are set. line_net_cents is given, not computed, for
  // example 6 × 9500 = 57000, and 48000 less 10 % = 43200.
  auto line = [](std::string description, const char* quantity, const char* unit, int64_t price, const char* discount,
                 int64_t net) {
    documents::engine::ItemRow row;
    row.description = std::move(description);
    row.quantity = quantity;
    row.unit = unit;
    row.unit_price_net_cents = Cents(price);
    row.discount_percent = discount;
    row.tax_category = "standard";
    row.line_net_cents = Cents(net);
    return row;
  };
  // The second description is long enough to wrap over several lines in the description column.
  // The third has a fractional quantity: 128.5 × 30 = 3855.
  doc.items = {line("Beratung & Konzept", "6", "Std", 9500, "0", 57000),
               line("Umsetzung der neuen Buchungsstrecke mit Anbindung an das bestehende Warenwirtschaftssystem "
                    "und Schulung der Mitarbeitenden vor Ort",
                    "1", "pauschal", 48000, "10", 43200),
               line("Fahrtkosten", "128.5", "km", 30, "0", 3855)};
  // The sums match the rows: 57000 + 43200 + 3855 = 104055 net. 19 % of that is 19770.45, kept as
  // 19770, and 104055 + 19770 = 123825 gross.
  doc.document.total_net_cents = Cents(104055);
  doc.document.total_tax_cents = Cents(19770);
  doc.document.total_gross_cents = Cents(123825);
  doc.document.tax_groups = {{"standard", "19", Cents(104055), Cents(19770), {}}};
  doc.recipient = {{"company", "Muster GmbH"},
                   {"name", "Erika Musterfrau"},
                   {"address", {{"street", "Beispielstraße 1"}, {"zip", "10115"}, {"city", "Berlin"}}}};
  doc.issuer = {{"name", "Müller Beratung GmbH"},
                {"street", "Hauptstraße 5"},
                {"zip", "80331"},
                {"city", "München"},
                {"tax_number", "143/123/45678"},
                {"vat_id", "DE123456789"},
                {"register_court", "Amtsgericht München"},
                {"register_number", "HRB 123456"},
                {"representatives", "Anna Müller"},
                {"bank", "Stadtsparkasse München"},
                {"iban", "DE02 7015 0000 0000 2020 51"},
                {"bic", "SSKMDEMMXXX"}};
  return doc;
}

// For twelve characters at 10 pt a width between 40 and 80 pt is plausible. Bold must come out
// wider, 20 pt must be twice 10 pt to within 0.05 pt, and the serif face must differ from the
// sans.
TEST(FontMeasure, WidthsFollowTheFonts) {
  const auto measure = make_font_measure();
  const double regular = measure->width("Gesamtbetrag", false, false, 10);
  EXPECT_GT(regular, 40);
  EXPECT_LT(regular, 80);
  EXPECT_GT(measure->width("Gesamtbetrag", false, true, 10), regular);
  EXPECT_NEAR(measure->width("Gesamtbetrag", false, false, 20), 2 * regular, 0.05);
  EXPECT_NE(measure->width("Gesamtbetrag", true, false, 10), regular);
  // Letter spacing is added once per character.
  EXPECT_NEAR(measure->width("ABCD", false, false, 10, 1) - measure->width("ABCD", false, false, 10), 4, 0.05);
  EXPECT_EQ(measure->width("", false, false, 10), 0);
}

TEST(RenderPdf, WritesAPdfWithEmbeddedFonts) {
  // The second run sets both flags, and it is the one expected to show up as LiberationSerif-Bold
  // in the font list below.
  TextRun sans{50, 100, "Grüße aus München", false, false, 12, 0, Colour{}};
  TextRun serif{50, 130, "Gesamtbetrag 1.234,56 €", true, true, 12, 0, Colour{}};
  BoxItem box{50, 150, 200, 40, 9.45, true, Colour{0.4, 0.2, 0.8, 0.1}, true, Colour{0.4, 0.2, 0.8, 0.42}, 0.75};
  // Two text runs, a box and a line on one page, with a title, give the renderer each kind of item
  // used here.
  auto pdf = render_pdf(one_page({sans, serif, box, LineItem{50, 200, 300, 200, 0.75, Colour{}}}), "Rechnung RE-1");
  ASSERT_TRUE(pdf.ok()) << pdf.error().message;
  // A PDF 1.5 header and an end-of-file marker show a complete file, before any outside tool is
  // involved.
  ASSERT_TRUE(pdf->starts_with("%PDF-1.5"));
  EXPECT_NE(pdf->find("%%EOF"), std::string::npos);

  // The font check needs the pdffonts tool; without it the test is skipped, after the structural
  // checks above have already run.
  if (std::system("command -v pdffonts >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdffonts fehlt";
  // The process id in the file name keeps test processes that run at the same time from writing to
  // the same file.
  const auto path =
      std::filesystem::temp_directory_path() / ("velkor_render_test_" + std::to_string(::getpid()) + ".pdf");
  std::ofstream(path, std::ios::binary) << *pdf;
  // stderr is merged into the output, so that an error from pdffonts ends up in the failure
  // message.
  FILE* pipe = ::popen(("pdffonts " + path.string() + " 2>&1").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string fonts;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) fonts += buffer;
  ::pclose(pipe);
  std::filesystem::remove(path);
  EXPECT_NE(fonts.find("LiberationSans"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("LiberationSerif-Bold"), std::string::npos) << fonts;
  // A "no" followed by two spaces is what pdffonts prints in its embedded column for a font that
  // is not embedded. Any match fails the test.
  EXPECT_EQ(fonts.find(" no  "), std::string::npos) << "every font embedded:\n" << fonts;
}

// An empty list cannot become a PDF, and the error carries the code documented in render.h.
TEST(RenderPdf, ListWithoutPagesIsAnError) {
  auto pdf = render_pdf(DisplayList{}, "");
  ASSERT_FALSE(pdf.ok());
  EXPECT_EQ(pdf.error().code, "pdf_render");
}

TEST(RenderPng, OnePngPerPageAtTheScale) {
  DisplayList list = one_page({});
  // An empty second page must still give its own PNG.
  list.pages.emplace_back();
  auto pngs = render_png(list, 1.5);
  ASSERT_TRUE(pngs.ok());
  ASSERT_EQ(pngs->size(), 2u);
  // A4 at 1.5 px per pt: 595.28 × 1.5 = 892.9 → 893 and 841.89 × 1.5 = 1262.8 → 1263.
  EXPECT_EQ(png_dimensions(pngs->at(0)), (std::pair<uint32_t, uint32_t>{893, 1263}));
  // A zero, a negative and an oversized scale are each rejected rather than drawn.
  for (double bad : {0.0, -1.0, 100.0}) EXPECT_FALSE(render_png(list, bad).ok()) << bad;
}

// Decoded pixels of a PNG as ARGB32 rows.
struct Pixels {
  int width = 0, height = 0, stride = 0;
  std::vector<unsigned char> data;
};

// If Cairo cannot read the PNG, the result stays empty, with width and height 0.
Pixels decode(const std::string& png) {
  struct Reader {
    const std::string* bytes;
    size_t at;
  } reader{&png, 0};
  cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(
      [](void* closure, unsigned char* out, unsigned int length) {
        auto* r = static_cast<Reader*>(closure);
        // The check refuses a read past the end of the string. at only grows by lengths that
        // passed this check, so the subtraction cannot wrap.
        if (r->bytes->size() - r->at < length) return CAIRO_STATUS_READ_ERROR;
        std::memcpy(out, r->bytes->data() + r->at, length);
        r->at += length;
        return CAIRO_STATUS_SUCCESS;
      },
      &reader);
  Pixels p;
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    // Painting onto a new ARGB32 surface gives both images the same 4-byte layout, whatever format
    // the PNG was loaded in.
    cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(surface),
                                                       cairo_image_surface_get_height(surface));
    cairo_t* cr = cairo_create(argb);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Flushing first ensures every pending drawing is in the surface's memory before it is read
    // directly.
    cairo_surface_flush(argb);
    p.width = cairo_image_surface_get_width(argb);
    p.height = cairo_image_surface_get_height(argb);
    p.stride = cairo_image_surface_get_stride(argb);
    const unsigned char* data = cairo_image_surface_get_data(argb);
    // Copies whole rows including stride padding, so that indices computed from stride stay inside
    // data.
    p.data.assign(data, data + static_cast<size_t>(p.stride) * static_cast<size_t>(p.height));
    cairo_surface_destroy(argb);
  }
  cairo_surface_destroy(surface);
  return p;
}

// Compares with the checked-in image: font rasterisers differ a little between
// systems, so a pixel counts as different only beyond a tolerance, and a few may.
void expect_matches_golden(const std::string& png, const std::string& name) {
  const auto path = kGoldenDir / name;
  const char* update = std::getenv("VELKOR_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    std::filesystem::create_directories(kGoldenDir);
    std::ofstream(path, std::ios::binary) << png;
    GTEST_SKIP() << "golden file rewritten: " << path;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "missing golden file " << path << " (VELKOR_UPDATE_GOLDEN=1 writes it)";
  std::stringstream golden;
  golden << in.rdbuf();
  const Pixels want = decode(golden.str());
  const Pixels got = decode(png);
  ASSERT_EQ(got.width, want.width);
  ASSERT_EQ(got.height, want.height);
  size_t differing = 0;
  for (int y = 0; y < got.height; ++y) {
    // Walks the bytes of the pixels in each row, 4 per pixel, and leaves out the padding at the
    // end of the row.
    for (int x = 0; x < got.width * 4; ++x) {
      const size_t at = static_cast<size_t>(y) * static_cast<size_t>(got.stride) + static_cast<size_t>(x);
      // A channel counts as different beyond 40 of 255, which absorbs rasteriser noise at glyph
      // edges.
      if (std::abs(got.data[at] - want.data[at]) > 40) {
        ++differing;
        // Moves x to the last byte of this pixel, so the loop's ++x starts the next one. For
        // example, x = 5 becomes 7, then 8.
        x += 3 - x % 4;  // count each pixel once
      }
    }
  }
  // 0.2 % of the pixels may differ, for example 2255 of the 893 × 1263 = 1127859 pixels of an A4
  // page at scale 1.5.
  const size_t allowed = static_cast<size_t>(got.width) * static_cast<size_t>(got.height) / 500;
  EXPECT_LE(differing, allowed) << name << ": " << differing << " pixels differ";
}

TEST(GoldenPng, InvoicePage) {
  PrintDocument doc = sample_invoice();
  // Without the intro text, the rows and sums fit on one page, which the assertion below relies
  // on.
  doc.document.intro.reset();  // so that the sums stay on the first page
  const auto measure = make_font_measure();
  auto list = layout_document(doc, *measure);
  ASSERT_TRUE(list.ok()) << list.error().message;
  ASSERT_EQ(list->pages.size(), 1u);
  auto pngs = render_png(*list, 1);
  ASSERT_TRUE(pngs.ok());
  expect_matches_golden(pngs->at(0), "invoice_page.png");
}

// Changes many design switches at once against the first golden image: the serif face, mirrored
// positions, a smaller base size and density, an accent colour, small-business totals with zero
// tax and extra fields.
TEST(GoldenPng, SerifDesignWithLogoRightAndRecipientRight) {
  PrintDocument doc = sample_invoice();
  doc.design.serif = true;
  doc.design.logo_right = true;
  doc.design.recipient_right = true;
  doc.design.base_size = 9.5;
  doc.design.density = 0.9;
  doc.accent = "#0f766e";
  doc.small_business = true;
  doc.document.tax_groups = {{"small_business", "0", Cents(104055), Cents(0), {}}};
  doc.document.total_tax_cents = Cents(0);
  doc.document.total_gross_cents = Cents(104055);
  doc.document.legal_notes = {"Gemäß § 19 UStG wird keine Umsatzsteuer berechnet."};
  doc.fields = {{"Projekt", "Umbau Nord"}, {"Bestellnummer des Kunden", "4711-0815"}};
  // A logo of two boxes, twice as wide as high, drawn by the renderer itself.
  DisplayList logo;
  logo.width = 120;
  logo.height = 60;
  BoxItem ring;
  ring.w = ring.h = 60;
  ring.radius = 30;
  ring.filled = true;
  ring.fill = Colour{0.06, 0.46, 0.43, 1};
  // The bar keeps the circle's fill. Its x of 66 leaves a 6 pt gap and 66 + 54 = 120 ends at the
  // logo's right edge, while y 20 and height 20 put it in the middle of the 60 pt height.
  BoxItem bar = ring;
  bar.x = 66;
  bar.y = 20;
  bar.w = 54;
  bar.h = 20;
  bar.radius = 4;
  logo.pages.push_back(Page{{ring, bar}});
  // value() takes the PNG of the only page at scale 1, which becomes the document's logo image.
  doc.logo_png = render_png(logo, 1).value().at(0);
  const auto measure = make_font_measure();
  auto list = layout_document(doc, *measure);
  ASSERT_TRUE(list.ok()) << list.error().message;
  auto pngs = render_png(*list, 1);
  ASSERT_TRUE(pngs.ok());
  expect_matches_golden(pngs->at(0), "serif_small_business_page.png");
}

TEST(RenderPng, ThreadsDrawTheSamePages) {
  const auto measure = make_font_measure();
  auto list = layout_document(sample_invoice(), *measure);
  ASSERT_TRUE(list.ok());
  // Holds one PNG per thread. A thread whose layout or rendering fails leaves its slot empty, so
  // the comparison below fails.
  std::vector<std::string> first(4);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < first.size(); ++t) {
    threads.emplace_back([&, t] {
      // Each thread measures with its own measurer, as the server's workers do.
      const auto own = make_font_measure();
      auto laid = layout_document(sample_invoice(), *own);
      // A layout error is carried over into the PNG result type, so the following check covers
      // both steps.
      auto pngs = laid.ok() ? render_png(*laid, 0.5) : Result<std::vector<std::string>>(laid.error());
      // Each thread also renders a PDF on the same list, so that PDF and PNG drawing run at the
      // same time in several threads.
      if (pngs.ok() && render_pdf(*laid, "x").ok()) first[t] = pngs->at(0);
    });
  }
  for (auto& thread : threads) thread.join();
  // The reference comes from the main thread's own measurer and is drawn after all threads have
  // joined. The PNGs are compared byte for byte, with no tolerance.
  const std::string expected = render_png(*list, 0.5).value().at(0);
  for (const std::string& png : first) EXPECT_TRUE(png == expected);
}

}  // namespace
}  // namespace velkor::sales::pdf
