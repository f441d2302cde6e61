// The figures of a document: every line net, the tax groups, the totals and the
// mandatory notes, all in whole cents so that the e-invoice (EN 16931) adds up:
//   line net   = quantity × unit price × (100 − discount) ÷ 100, rounded once
//   net        = Σ line nets
//   group tax  = Σ line nets of the category × rate ÷ 100, rounded per group
//   tax        = Σ group taxes;  gross = net + tax
// Every rounding is half away from zero, so a cancellation with negated prices
// gives exactly the negated figures. Pure function; thread-safe.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "sales/documents/engine/records.h"

namespace velkor::sales::documents::engine {

struct LineNet {
  std::string item_id;
  Cents line_net_cents;
};

struct DocumentTotals {
  std::vector<LineNet> lines;  // in `position` order
  Cents total_net_cents;
  Cents total_tax_cents;
  Cents total_gross_cents;
  std::vector<TaxGroup> tax_groups;      // in the order of tax_categories()
  std::vector<std::string> legal_notes;  // the Kleinunternehmer note first
};

// The rate of a line is the rate of its category whose period contains the delivery
// date, else the issue date. Categories that are tax-free by law (zero, exempt,
// reverse charge, intra-community, small business) count 0 % when no row exists;
// the other categories need a row.
// Errors (German message, position counted from 1):
//   "tax_date_missing"  neither delivery nor issue date
//   "quantity_invalid"  quantity not a number or not above 0
//   "discount_invalid"  discount not a number or outside 0..100
//   "category_unknown"  a tax category outside the table
//   "rate_missing"      no rate row for a taxable category on that day
//   "rate_ambiguous"    two rate rows of one category on that day
//   "rate_invalid"      a rate that is no number or negative
//   "cents_out_of_range" from the cents guard when a figure leaves ±(2^53 − 1)
// A document without lines is not an error: all figures are 0.
Result<DocumentTotals> calculate_totals(const DocumentRow& document, std::span<const ItemRow> items,
                                        std::span<const TaxRateRow> tax_rates, const CompanySettings& company);

// The notes printed on the document, each once: the entries of legal_notes first,
// then the groups' notes; empty (after trimming) and repeated texts are dropped.
std::vector<std::string> printed_notes(std::span<const std::string> legal_notes, std::span<const TaxGroup> tax_groups);

}  // namespace velkor::sales::documents::engine
