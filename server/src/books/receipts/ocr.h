// Text from scans and photos through tesseract (German data, page segmentation 4:
// one column of text of varying sizes), with orientation detection for sideways
// photos. Images are checked for their size in pixels from the header before they are
// decoded. Runs only inside the reading child process; one API instance per process.
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

namespace velkor::books::receipts {

inline constexpr long kMaxImagePixels = 40L * 1000 * 1000;

struct OcrText {
  std::string text;
  int pages = 0;
  long milliseconds = 0;  // recognition time, for the benchmark
};

// JPEG, PNG, GIF or WEBP. Errors "bild_zu_gross", "bild_unlesbar", "ocr_fehlt".
Result<OcrText> ocr_image(std::string_view bytes);

// The first `max_pages` pages of a PDF rendered at 300 dpi.
Result<OcrText> ocr_pdf_pages(std::string_view pdf, int max_pages);

}  // namespace velkor::books::receipts
