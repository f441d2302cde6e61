/*
 * Checks make_pdfa3 against a real one-page Cairo PDF by parsing its output again with qpdf. The
 * first test covers the e-invoice path: the XMP, the Info values and dates, the output intents,
 * the attachment and its bytes, the /AF entry, and the absence of object streams. The second test
 * covers a draft without XML and input that is not a PDF.
 */
#include "sales/pdf/pdfa.h"

#include <cairo-pdf.h>
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>

namespace velkor::sales::pdf {
namespace {

// Cairo's write callback appends each chunk to the std::string passed as closure.
cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

std::string one_page_pdf() {
  std::string out;
  // An A4 page in points (595.28 × 841.89) with one filled rectangle, so the input has real
  // content.
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(append, &out, 595.28, 841.89);
  cairo_t* cr = cairo_create(surface);
  cairo_rectangle(cr, 50, 50, 100, 20);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return out;
}

TEST(PdfA, AttachesTheInvoiceAndDescribesItself) {
  const std::string xml = "<rsm:CrossIndustryInvoice/>";
  // The timestamp carries a fraction and a Z on purpose, so the test shows both are dropped.
  auto file = make_pdfa3(one_page_pdf(),
                         {"Rechnung RE-2026-0001", "ZUGFeRD/Factur-X EN 16931", "2026-12-15T09:30:00.123Z", xml});
  ASSERT_TRUE(file) << file.error().message;
  QPDF pdf;
  pdf.processMemoryFile("out.pdf", file->data(), file->size());
  QPDFObjectHandle root = pdf.getRoot();
  auto stream = root.getKey("/Metadata").getStreamData(qpdf_dl_all);
  const std::string xmp(reinterpret_cast<const char*>(stream->getBuffer()), stream->getSize());
  EXPECT_NE(xmp.find("<pdfaid:part>3</pdfaid:part>"), std::string::npos);
  EXPECT_NE(xmp.find("<fx:ConformanceLevel>EN 16931</fx:ConformanceLevel>"), std::string::npos);
  // Shows the fraction of "…09:30:00.123Z" dropped and the time written with +00:00.
  EXPECT_NE(xmp.find("2026-12-15T09:30:00+00:00"), std::string::npos);
  EXPECT_EQ(pdf.getTrailer().getKey("/Info").getKey("/Title").getUTF8Value(), "Rechnung RE-2026-0001");
  EXPECT_EQ(pdf.getTrailer().getKey("/Info").getKey("/CreationDate").getStringValue(), "D:20261215093000+00'00'");
  EXPECT_TRUE(root.getKey("/OutputIntents").isArray());

  QPDFEmbeddedFileDocumentHelper files(pdf);
  auto spec = files.getEmbeddedFile("factur-x.xml");
  ASSERT_TRUE(spec);
  EXPECT_EQ(spec->getObjectHandle().getKey("/AFRelationship").getName(), "/Data");
  auto data = spec->getEmbeddedFileStream().getStreamData(qpdf_dl_all);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()), xml);
  ASSERT_TRUE(root.getKey("/AF").isArray());
  // Comparing object numbers proves that /AF holds the very file specification found in the name
  // tree.
  EXPECT_EQ(root.getKey("/AF").getArrayItem(0).getObjGen(), spec->getObjectHandle().getObjGen());
  EXPECT_EQ(file->find("/ObjStm"), std::string::npos) << "written without object streams";
}

TEST(PdfA, DraftsCarryNoInvoiceAndBrokenInputIsAnError) {
  // A date-only timestamp and no XML, as for a draft; the result must carry neither an /AF nor any
  // embedded file.
  auto file = make_pdfa3(one_page_pdf(), {"", "", "2026-12-15", std::nullopt});
  ASSERT_TRUE(file);
  QPDF pdf;
  pdf.processMemoryFile("out.pdf", file->data(), file->size());
  EXPECT_FALSE(pdf.getRoot().hasKey("/AF"));
  EXPECT_TRUE(QPDFEmbeddedFileDocumentHelper(pdf).getEmbeddedFiles().empty());

  // The profile is read before parsing, so this expects "pdf_assemble" whether the profile or the
  // parse fails.
  auto broken = make_pdfa3("kein PDF", {"", "", "", std::nullopt});
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().code, "pdf_assemble");
}

}  // namespace
}  // namespace velkor::sales::pdf
