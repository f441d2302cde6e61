// Rows of the document tables as plain records. Field names are the column names,
// so a database row maps onto them one to one: decimal columns (quantity, discount,
// rate) stay the text the database delivers and are read by number_text.h; JSON
// columns stay JSON; dates are calendar days. Plain value types.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/dates.h"
#include "common/json_fields.h"
#include "common/money.h"

namespace velkor::sales::documents::engine {

// A row of `document_items`.
struct ItemRow {
  std::string id;
  int position = 0;  // 0-based order of the lines
  std::string description;
  std::string quantity = "1";  // decimal, above 0
  std::string unit = "Stück";
  Cents unit_price_net_cents;
  std::string discount_percent = "0";  // 0 to 100
  std::string tax_category;
  Cents line_net_cents;  // written by the calculation
};

// A row of `tax_rates`; valid_to empty = open end. Both ends count as inside.
struct TaxRateRow {
  std::string id;
  std::string category;
  std::string rate;  // percent
  CivilDate valid_from{2000, 1, 1};
  std::optional<CivilDate> valid_to;
  std::string label;
  std::optional<std::string> note;
};

// One entry of `tax_groups`: the lines of one category with their rate.
struct TaxGroup {
  std::string tax_category;
  std::string rate;  // canonical percent text ("19", "5.5")
  Cents net;
  Cents tax;
  std::optional<std::string> note;  // legal text printed on the document

  bool operator==(const TaxGroup&) const = default;
};

// A row of `payments`.
struct PaymentRow {
  Cents amount_cents;
  CivilDate paid_on{2000, 1, 1};
};

// The company columns the documents depend on (`unternehmen`).
struct CompanySettings {
  bool small_business = false;
  std::optional<std::string> small_business_note;
  std::string taxation = "accrual";         // "actual" or "accrual"
  std::optional<int> default_payment_days;  // empty: 14
  std::optional<std::string> default_payment_terms;
  std::string legal_form = "sole_proprietor";
};

// A row of `documents_fin` (the stored columns, not the derived ones of the view).
struct DocumentRow {
  std::string id;
  std::string workspace_id;
  std::string doc_type;
  std::string status = "draft";  // "draft" or "finalized"
  std::optional<std::string> number;
  std::optional<std::string> contact_id;
  std::optional<std::string> company_id;
  Json recipient = Json::object();  // company, name, email, vat_id, address{street, zip, city, country}
  Json issuer = Json::object();     // letterhead data: name, street, zip, city, tax_number, vat_id, …
  std::optional<CivilDate> issue_date;
  std::optional<CivilDate> delivery_date;
  std::optional<CivilDate> due_date;
  std::optional<std::string> intro;
  std::optional<std::string> outro;
  std::optional<std::string> payment_terms;
  Json custom_fields = Json::object();
  Json design = Json::object();
  std::string currency = "EUR";
  Cents total_net_cents;
  Cents total_tax_cents;
  Cents total_gross_cents;
  std::vector<TaxGroup> tax_groups;
  std::vector<std::string> legal_notes;
  std::optional<std::string> finalized_at;  // ISO 8601 timestamp
  std::optional<std::string> hash;
  std::optional<std::string> prev_hash;
};

// `tax_groups` as the JSON column holds it: tax_category, rate (a number), net, tax
// (integer cents), note (text or null). from_json refuses anything else with a German
// message naming the entry.
Json tax_groups_to_json(const std::vector<TaxGroup>& groups);
Result<std::vector<TaxGroup>> tax_groups_from_json(const Json& value);

}  // namespace velkor::sales::documents::engine
