// What the e-invoice of a tax document needs beyond the readiness of the document
// itself: the buyer's name, the seller's address and tax identification, ISO country
// codes of both parties, VAT ids with their country prefix, the buyer's VAT id for
// reverse-charge and intra-community lines, the seller's for zero-rated exports, and
// no mix of exempt and Kleinunternehmer lines. Pure function; thread-safe.
#pragma once

#include <span>

#include "sales/documents/engine/readiness.h"

namespace velkor::sales::documents {

// Adds problems to `r` (never removes any); only for tax documents.
void add_einvoice_checks(const engine::DocumentRow& document, std::span<const engine::ItemRow> items,
                         const Json& issuer, const Json& recipient, engine::Readiness& r);

// Whether a country has an ISO code the e-invoice can carry: a two-letter code ("DE")
// or a name people write ("Deutschland", "Österreich"); an empty one counts as Germany.
bool iso_country(const Json& address);

}  // namespace velkor::sales::documents
