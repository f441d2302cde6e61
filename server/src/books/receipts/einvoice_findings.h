// What the e-invoice reader says about an invoice: the findings of the document
// itself (sums that do not reconcile, missing mandatory data, a bad IBAN), the
// findings against the receiving area, the dominant tax group and the tax category
// of the expense. Findings are no failures. Pure functions; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "books/receipts/einvoice_record.h"

namespace velkor::books::receipts {

struct AreaFacts {
  std::string own_vat_id;              // may be empty
  std::vector<RateSpan> german_rates;  // empty: 0, 7 and 19 %
};

// Findings of the document itself, in a fixed order.
std::vector<std::string> document_findings(const EInvoice& inv);

// Findings against the receiving area (VAT id, currency, credit note, several rates,
// an unusual rate, a prepaid amount).
std::vector<std::string> area_findings(const EInvoice& inv, const AreaFacts& area);

// Index of the tax group with the largest absolute net (first on a tie); -1 if none.
int dominant_group(const EInvoice& inv);

// `standard`, `reduced`, `zero`, `exempt`, `reverse_charge` or
// `intra_community_acquisition`, from the dominant group: its code first, then its
// rate (0 → exempt; the reduced rate on the invoice date → reduced).
std::string tax_category(const EInvoice& inv, const std::vector<RateSpan>& german_rates = {});

// The tax category of one group: its code first (AE, K, Z, E/G/O), then its rate
// (0 → exempt; the reduced rate on `day` → reduced; else standard).
std::string group_category(const std::string& code, const std::optional<double>& rate, const std::string& day,
                           const std::vector<RateSpan>& german_rates = {});

// One expense per pair of category and rate of an e-invoice's tax groups (in the order
// they first appear): net and tax summed over the pair's groups, gross = net + tax.
struct ExpenseGroup {
  std::string category;
  std::optional<double> rate;
  int64_t net = 0, tax = 0;
};
std::vector<ExpenseGroup> expense_groups(const EInvoice& inv, const std::vector<RateSpan>& german_rates = {});

// True for the type codes of credit notes (381, 396, 261, …).
bool is_credit_note_code(const std::string& code);

}  // namespace velkor::books::receipts
