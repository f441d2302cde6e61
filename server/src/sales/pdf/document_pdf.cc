/*
 * Turns a PrintDocument into its outputs; both entry points first lay it out with a fresh font
 * measure. document_pdf then draws the list to PDF and assembles PDF/A-3 with metadata, adding the
 * EN 16931 XML when carries_einvoice holds. document_pages renders the same list to PNG pages.
 */
#include "sales/pdf/document_pdf.h"

#include <malloc.h>

#include "sales/pdf/cii_invoice.h"
#include "sales/pdf/layout.h"
#include "sales/pdf/pdfa.h"
#include "sales/pdf/render.h"

namespace velkor::sales::pdf {

void keep_freed_memory() {
  // With glibc, blocks under 4 MiB come from the heap instead of their own mappings, and free
  // space at the heap top is returned only once it exceeds 64 MiB.
  mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
}

bool carries_einvoice(const PrintDocument& doc) {
  return doc.tax_document && doc.document.status == "finalized" && doc.document.number && !doc.document.number->empty();
}

Result<std::string> document_pdf(const PrintDocument& doc) {
  auto measure = make_font_measure();
  auto list = layout_document(doc, *measure);
  if (!list) return list.error();
  PdfMeta meta;
  // A document without a number gets no title; the creation date prefers the finalisation time
  // over the issue date.
  const std::string number = doc.document.number.value_or("");
  if (!number.empty()) meta.title = doc.kind_label + " " + number;
  if (doc.document.finalized_at && !doc.document.finalized_at->empty())
    meta.created = *doc.document.finalized_at;
  else if (doc.document.issue_date)
    meta.created = format_iso(*doc.document.issue_date);
  if (carries_einvoice(doc)) {
    auto xml = cii_invoice_xml(doc, CiiProfile::kEn16931);
    if (!xml) return xml.error();
    meta.einvoice_xml = std::move(*xml);
    meta.subject = "ZUGFeRD/Factur-X EN 16931";
  }
  auto drawn = render_pdf(*list, meta.title);
  if (!drawn) return drawn.error();
  return make_pdfa3(*drawn, meta);
}

Result<std::vector<std::string>> document_pages(const PrintDocument& doc, double scale) {
  auto measure = make_font_measure();
  auto list = layout_document(doc, *measure);
  if (!list) return list.error();
  return render_png(*list, scale);
}

}  // namespace velkor::sales::pdf
