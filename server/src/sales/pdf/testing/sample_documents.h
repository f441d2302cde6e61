// Finalised sample documents for the tests of the printed documents and the e-invoice:
// realistic letterheads and recipients, figures computed by the totals engine so that
// lines, tax groups and totals agree. Test support only; pure, thread-safe.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "sales/documents/engine/records.h"
#include "sales/pdf/print_document.h"

namespace velkor::sales::pdf::testing {

// Named samples in a fixed order: "rechnung", "rabatte", "gemischt", "kleinunternehmer",
// "reverse_charge", "innergemeinschaftlich", "gutschrift", "storno", "sechzig_positionen",
// "lange_texte", "umlaute", "sonderzeichen". Names are usable as file names.
std::vector<std::pair<std::string, PrintDocument>> sample_documents();

// The company settings a sample was calculated with (for the readiness check).
documents::engine::CompanySettings sample_company(const PrintDocument& doc);

}  // namespace velkor::sales::pdf::testing
