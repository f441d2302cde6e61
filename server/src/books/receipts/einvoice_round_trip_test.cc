// Round trip: the sample documents of the document printer, written as e-invoice XML
// and as PDF/A-3 with factur-x.xml, read back to their own number, dates, parties,
// lines, groups (codes as written) and totals — the PDF through its attachment.
#include <gtest/gtest.h>

#include <cstdlib>

#include "books/receipts/einvoice_reader.h"
#include "books/receipts/pdf_content.h"
#include "books/receipts/receipt_json.h"
#include "common/dates.h"
#include "sales/pdf/cii_invoice.h"
#include "sales/pdf/document_pdf.h"
#include "sales/pdf/testing/sample_documents.h"

namespace velkor::books::receipts {
namespace {

int64_t abs64(int64_t v) { return v < 0 ? -v : v; }

TEST(EInvoiceRoundTrip, SampleDocumentsReadBackToThemselves) {
  int read = 0;
  for (const auto& [name, doc] : sales::pdf::testing::sample_documents()) {
    SCOPED_TRACE(name);
    auto xml = sales::pdf::cii_invoice_xml(doc, sales::pdf::CiiProfile::kEn16931);
    if (!xml) continue;  // not a tax document
    ++read;
    auto r = read_einvoice_xml(*xml, AreaFacts{});
    ASSERT_TRUE(r) << r.error().message;
    const EInvoice& inv = r->rechnung;
    const auto& d = doc.document;
    EXPECT_EQ(inv.nummer, d.number);
    EXPECT_EQ(inv.datum, format_iso(*d.issue_date));
    if (d.due_date) {
      EXPECT_EQ(inv.faellig_am, format_iso(*d.due_date));
    }
    EXPECT_EQ(inv.verkaeufer.name.value_or(""), doc.issuer.value("name", ""));
    EXPECT_EQ(inv.kaeufer.name.has_value(), true);
    EXPECT_EQ(inv.positionen.size(), doc.items.size());
    for (size_t i = 0; i < inv.positionen.size() && i < doc.items.size(); ++i) {
      EXPECT_EQ(abs64(inv.positionen[i].zeilensumme_cent.value_or(-1)), abs64(doc.items[i].line_net_cents.value()));
      EXPECT_TRUE(inv.positionen[i].steuerkategorie.has_value());
    }
    // Groups of one code and rate are one in the XML (a Kleinunternehmer's lines may
    // come from two categories); together they carry the document's net and tax.
    EXPECT_LE(inv.steuergruppen.size(), d.tax_groups.size());
    EXPECT_FALSE(inv.steuergruppen.empty());
    int64_t group_net = 0, group_tax = 0;
    for (const auto& g : inv.steuergruppen) {
      group_net += g.netto_cent;
      group_tax += g.steuer_cent;
      EXPECT_TRUE(g.steuerkategorie.has_value());
    }
    EXPECT_EQ(abs64(group_net), abs64(d.total_net_cents.value()));
    EXPECT_EQ(abs64(group_tax), abs64(d.total_tax_cents.value()));
    EXPECT_EQ(abs64(inv.netto_cent.value_or(-1)), abs64(d.total_net_cents.value()));
    EXPECT_EQ(abs64(inv.steuer_cent.value_or(0)), abs64(d.total_tax_cents.value()));
    EXPECT_EQ(abs64(inv.brutto_cent.value_or(-1)), abs64(d.total_gross_cents.value()));
    for (const auto& f : r->auffaelligkeiten) {
      EXPECT_EQ(f.find("gehen nicht auf"), std::string::npos) << f;
      EXPECT_EQ(f.find("Die Positionen ergeben"), std::string::npos) << f;
    }

    auto pdf = sales::pdf::document_pdf(doc);
    ASSERT_TRUE(pdf) << pdf.error().message;
    auto files = pdf_embedded_files(*pdf);
    ASSERT_TRUE(files) << files.error().message;
    auto from_pdf = read_embedded_einvoice(*files, AreaFacts{});
    ASSERT_TRUE(from_pdf) << from_pdf.error().message;
    EXPECT_EQ(from_pdf->anhang, "factur-x.xml");
    EXPECT_EQ(einvoice_json(from_pdf->rechnung), einvoice_json(inv));
  }
  EXPECT_GE(read, 6);
}

}  // namespace
}  // namespace velkor::books::receipts
