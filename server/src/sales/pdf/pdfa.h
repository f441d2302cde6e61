// Turns Cairo's PDF into the delivered PDF/A-3b file: document information (title,
// subject, producer and creator "Velkor", dates), XMP metadata matching it with pdfaid
// part 3, an sRGB output intent, and for e-invoices the Factur-X extension schema and
// factur-x.xml attached with AFRelationship Data and listed in the catalogue's AF.
// Written without object streams. Uses qpdf; thread-safe.
// Format: docs/formats/einvoice-pdf.md.
#pragma once

#include <optional>
#include <string>

#include "common/result.h"

namespace velkor::sales::pdf {

struct PdfMeta {
  std::string title;                        // empty: none
  std::string subject;                      // empty: none
  std::string created;                      // ISO 8601 timestamp of the document (finalized_at or issue date)
  std::optional<std::string> einvoice_xml;  // factur-x.xml; empty for drafts and other kinds
};

// Error "pdf_assemble" with a German message when the input is no readable PDF or the
// colour profile is missing.
Result<std::string> make_pdfa3(const std::string& cairo_pdf, const PdfMeta& meta);

}  // namespace velkor::sales::pdf
