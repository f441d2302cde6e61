// Reading and writing the document tables for the procedures: database rows to the
// engine records of engine/ and back, the company settings and letterhead
// of an area, and the recipient a draft would freeze. Plain functions over one
// session; thread-safe as long as each session has one user.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "platform/db/database.h"
#include "platform/db/values.h"
#include "sales/documents/engine/records.h"

namespace velkor::sales::documents {

using engine::CompanySettings;
using engine::DocumentRow;
using engine::ItemRow;
using engine::TaxRateRow;

using db::int_of;
using db::json_of;
using db::optional_text;
using db::text_of;

// The columns of documents_fin in the order document_columns() lists them.
const std::string& document_columns();

// The document, or the error "P0001" "Diesen Beleg gibt es nicht mehr.". `lock`
// appends the dialect's FOR UPDATE.
Result<DocumentRow> load_document(db::Session& s, const std::string& id, bool lock = false);
Result<std::vector<ItemRow>> load_items(db::Session& s, const std::string& document_id);

struct AreaContext {
  std::string area_id;
  std::optional<std::string> company_id;  // the area's company
  CompanySettings company;
  Json issuer = Json::object();  // letterhead data frozen at finalisation
  bool own_range = false;
  std::string prefix;
};
Result<AreaContext> load_area(db::Session& s, const std::string& area_id);

// The dated rates of the area's company (or of the area when it has none).
Result<std::vector<TaxRateRow>> load_tax_rates(db::Session& s, const AreaContext& area);

// The recipient of a draft from its contact and firm: company, name, email, vat_id,
// address {street, zip, city, country}.
Result<Json> current_recipient(db::Session& s, const DocumentRow& d);

// One row of documents_view as JSON (JSON columns parsed, booleans as booleans).
Result<Json> view_row(db::Session& s, const std::string& id);

// Inserts a row of documents_fin (drafts only: id, workspace_id, doc_type and the
// content columns) and its lines.
Status insert_document(db::Session& s, const DocumentRow& d, const std::string& now,
                       const std::optional<std::string>& cancels_id = std::nullopt,
                       const std::optional<std::string>& recurring_id = std::nullopt,
                       const std::optional<std::string>& recurring_run = std::nullopt);
Status insert_items(db::Session& s, const std::string& area_id, const std::string& document_id,
                    const std::vector<ItemRow>& items, const std::string& now);

std::optional<std::string> date_text(const std::optional<CivilDate>& d);

}  // namespace velkor::sales::documents
