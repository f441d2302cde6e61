// The page layout of a document: header with logo or monogram, name column and title
// box, the accent rule, the blocks in the design's order with page breaks, the repeated
// table head, the totals kept together with what follows, and the footer on every
// page ("Seite n von N" when there are two or more pages). Pure: text widths come from
// the injected measurer. Thread-safe for distinct measurers.
#pragma once

#include "common/result.h"
#include "sales/pdf/display_list.h"
#include "sales/pdf/print_document.h"
#include "sales/pdf/text_measure.h"

namespace velkor::sales::pdf {

// Lays the document out on A4 pages. Never loops: a block or table row taller than a
// page is split (text by lines). Fails only on input it cannot print at all.
Result<DisplayList> layout_document(const PrintDocument& doc, const TextMeasure& measure);

// Text as it is measured and drawn: U+2212 → "-", U+202F → blank, control characters
// (but line breaks), pictographs and symbols removed (U+1F000–U+1FAFF, U+2190–U+21FF,
// U+2500–U+25FF, U+2600–U+27BF, U+2B00–U+2BFF, U+FE00–U+FE0F, U+200D); invalid UTF-8
// bytes are dropped.
std::string clean_text(std::string_view text);

// Quantities and percentages for print: whole numbers without decimals, else two
// decimals with a decimal comma ("1", "2,50", "0,33").
std::string print_decimal(std::string_view decimal_text);

}  // namespace velkor::sales::pdf
