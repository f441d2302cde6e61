// Gathers what a printed document needs from the tables: the document and its lines
// (a draft with freshly computed figures), the recipient, the letterhead with its
// logo, the kind's label and own fields, and the design layered from the company to
// the document. Also the sample document of the layout settings. Plain functions over
// one session.
#pragma once

#include <optional>
#include <string>

#include "platform/db/database.h"
#include "sales/pdf/print_document.h"

namespace velkor::sales::documents {

struct PrintSource {
  pdf::PrintDocument print;
  Json design;                     // the stored-form design in force (document's own values included)
  Json basis;                      // the same without the document's own values
  std::string vorlage = "modern";  // the company's doc_template
};

// `unsaved_design` replaces a draft's own design (the preview's design panel); it is
// ignored for finalised documents. Errors: "P0001" for a missing document.
Result<PrintSource> load_print_source(db::Session& s, const std::string& document_id,
                                      const std::optional<Json>& unsaved_design);

// The design a document keeps when it is finalised: its kind's layout in force (which
// no longer applies once it is issued) with the document's own values on top, so the
// issued document looks as its draft did.
Result<Json> design_to_keep(db::Session& s, const engine::DocumentRow& d);

// The sample of the layout settings: "Muster GmbH", two lines, 1 000 € net, in the
// area's letterhead and the kind's layout with `design` on top.
Result<PrintSource> load_sample_source(db::Session& s, const std::string& area_id, const std::string& doc_type,
                                       const std::optional<Json>& design, CivilDate today);

}  // namespace velkor::sales::documents
