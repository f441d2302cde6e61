// What the receipt readers take from a PDF, through poppler's C++ library: the
// embedded files of the catalogue's name tree (Kids included, streams decoded), the
// text layer of each page, and pages rendered for OCR. A document whose user password
// is empty opens; encryption otherwise stops the reading. Runs only inside the reading
// child process (a hostile file may exhaust memory there). Not thread-safe: poppler's
// global state is set up per process.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "books/receipts/einvoice_reader.h"
#include "common/result.h"

namespace velkor::books::receipts {

// Errors "pdf_kaputt": "Die Datei ließ sich nicht als PDF öffnen: ⟨Grund⟩".
Result<std::vector<EmbeddedFile>> pdf_embedded_files(std::string_view pdf);

// The text of the first `max_pages` pages, one entry per page (possibly empty).
Result<std::vector<std::string>> pdf_page_texts(std::string_view pdf, int max_pages);

// A page rendered as 8-bit grey, row by row.
struct GreyImage {
  int width = 0, height = 0;
  std::string pixels;  // width × height bytes
};

// The first `max_pages` pages at `dpi`.
Result<std::vector<GreyImage>> pdf_render_pages(std::string_view pdf, int max_pages, double dpi);

}  // namespace velkor::books::receipts
