// The finished outputs of a printed document: the PDF (for finalised tax documents the
// PDF/A-3 hybrid with factur-x.xml inside), the PNG pages of the preview and the bare
// XRechnung XML. Composes layout, drawing, e-invoice and assembly. Thread-safe.
#pragma once

#include <string>
#include <vector>

#include "common/result.h"
#include "sales/pdf/print_document.h"

namespace velkor::sales::pdf {

// Lets the allocator keep freed memory for the next document instead of handing it
// back to the system each time: Cairo and zlib allocate and free a few hundred KB per
// stream, and returning it costs about a third of the time of a document. Call once
// at process start (the server and the benchmark do); a process-wide setting.
void keep_freed_memory();

// Whether the PDF carries the e-invoice: a finalised tax document with a number.
bool carries_einvoice(const PrintDocument& doc);

Result<std::string> document_pdf(const PrintDocument& doc);

// One PNG per page at `scale` pixels per pt.
Result<std::vector<std::string>> document_pages(const PrintDocument& doc, double scale);

}  // namespace velkor::sales::pdf
