// Rules over the text of a scanned receipt when no AI reads it (no key, or the AI
// failed): dates, amounts (German and English separators), the total by keyword, rate
// lines, VAT ids and IBANs that pass their checks, tax and invoice number, the
// supplier from the header lines. Also the plausibility findings both the AI and the
// rules get. Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "books/receipts/einvoice_record.h"

namespace velkor::books::receipts {

// The extraction from OCR text; `quelle` "ocr", `konfidenz` below 1 from what was
// found and how well it reconciles. `today` ("YYYY-MM-DD") rejects dates after it.
Extraction ocr_extraction(std::string_view text, const std::string& today);

// Amounts found in one line of text, in order, as cents ("1.234,56", "1,234.56",
// "12,50", "12.50 €"; an O read for a 0 between digits counts as 0).
std::vector<int64_t> amounts_in_line(std::string_view line);

// Findings for a read receipt: tax against gross and rate (more than 2 cents off), a
// date after `today` or more than ten years before it.
std::vector<std::string> plausibility_findings(const Extraction& e, const std::string& today);

}  // namespace velkor::books::receipts
