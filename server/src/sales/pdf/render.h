// Drawing a display list: to a PDF (Cairo's PDF surface, fonts embedded as subsets)
// and to PNG pages for the preview. Text is drawn with Pango on Liberation Sans and
// Liberation Serif, metric twins of Helvetica and Times, so every character of a name
// prints. The measurer here measures with the same fonts. Fonts and shaped lines are
// kept per thread; calls from several threads are safe.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/result.h"
#include "sales/pdf/display_list.h"
#include "sales/pdf/text_measure.h"

namespace velkor::sales::pdf {

// Measures with the fonts render_pdf and render_png draw with. The fonts and a cache of
// measured lines live per thread for the thread's life; use the object on one thread.
std::unique_ptr<TextMeasure> make_font_measure();

// The PDF as Cairo writes it (PDF 1.5, no metadata beyond the title); make_pdfa3
// turns it into the final file. Error "pdf_render" with a German message.
Result<std::string> render_pdf(const DisplayList& list, const std::string& title);

// One PNG per page, `scale` device pixels per pt (1.5 → 893 × 1263 px for A4).
Result<std::vector<std::string>> render_png(const DisplayList& list, double scale);

}  // namespace velkor::sales::pdf
