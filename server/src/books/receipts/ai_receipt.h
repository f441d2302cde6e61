// The AI side of receipt recognition: the fixed request (instruction, schema,
// temperature 0, the image and the OCR text as a second text part) and the
// normalisation of the answer into the extraction record. No transport here: the
// caller sends the request through the `ai` service. Pure functions; thread-safe.
#pragma once

#include <string>

#include "books/receipts/einvoice_record.h"
#include "common/json_fields.h"
#include "common/result.h"

namespace velkor::books::receipts {

extern const char* const kReceiptSystemText;

// The request body for `ai`. Without `image_base64` (a text-only model, a PDF scan)
// only the OCR text travels; without `ocr_text` only the image.
Json ai_receipt_request(const std::string& workspace_id, const std::string& mime, const std::string& image_base64,
                        const std::string& ocr_text);

// The answer of `ai` (status and body) as an extraction record: cents rounded to whole
// numbers, amounts beyond ±10 million € or not finite dropped, rates outside 0–100
// dropped, texts trimmed (empty → null), dates only as existing YYYY-MM-DD,
// `konfidenz` clamped to 0–1, the cost fields in `kosten`. Errors: the answer's
// `error` or "Die Beleg-Erkennung hat nicht geantwortet." (code from the answer), and
// "ki_nichts" when it carries no `json`.
Result<Extraction> ai_receipt_extraction(int status, const Json& body);

}  // namespace velkor::books::receipts
