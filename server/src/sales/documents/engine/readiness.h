// Whether a draft may be finalised: the mandatory content of an invoice (§ 14 UStG,
// § 33 UStDV for small amounts), the issuer data the company settings demand and the
// tax cases that need a note or VAT ids. Problems block finalisation, hints inform,
// warnings point at a tax risk but never block. Pure function; thread-safe.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "sales/documents/engine/records.h"

namespace velkor::sales::documents::engine {

struct Readiness {
  bool ready = false;  // no problems
  std::vector<std::string> problems;
  std::vector<std::string> hints;
  std::vector<std::string> warnings;
};

// `document` carries its recalculated figures (total_gross_cents, tax_groups);
// `issuer` and `recipient` are the data that finalisation would freeze (issuer: the
// letterhead keys name, street, zip, city, tax_number, vat_id, register_number,
// representatives, …; recipient: company, name, email, vat_id, address{street, zip,
// city, country}). Every kind needs lines with a description and an issue date; the
// issuer, recipient and tax rules apply to tax documents (invoice, credit note,
// cancellation). A recipient may be missing on a small-amount invoice up to 250 €
// gross. Never fails: missing or malformed data is a problem in the list.
Readiness check_invoice_ready(const DocumentRow& document, std::span<const ItemRow> items, const Json& issuer,
                              const Json& recipient, const CompanySettings& company);

// Whether a legal form must show commercial-register data (e. K., eGbR, OHG, KG, UG,
// GmbH, GmbH & Co. KG, AG).
bool legal_form_needs_register(std::string_view legal_form);

}  // namespace velkor::sales::documents::engine
