// The JSON faces of the receipt records: the e-invoice record with the field names the
// interface reads (`nettoCent`, `steuergruppen`, …) and the extraction record as it is
// stored in `expenses.ai_extraction`. Absent values are null. Pure; thread-safe.
#pragma once

#include "books/receipts/einvoice_record.h"
#include "common/json_fields.h"

namespace velkor::books::receipts {

Json einvoice_json(const EInvoice& inv);

// Back from a stored record: the date and the tax groups (what splitting an expense by
// rate needs). Malformed entries are skipped.
EInvoice einvoice_groups_from_json(const Json& erechnung);

// With `erechnung` set, the whole e-invoice record travels inside the extraction
// (key `erechnung`) so the stored audit copy keeps what the form does not show.
Json extraction_json(const Extraction& e, const EInvoice* erechnung = nullptr);

}  // namespace velkor::books::receipts
