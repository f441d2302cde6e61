// The code tables of EN 16931 e-invoices, one place for the writer (sales/pdf) and
// the reader (books/receipts): VAT category codes (UNTDID 5305) with their exemption
// texts, the document type codes of credit notes and corrections (UNTDID 1001), unit
// codes (UN/ECE Rec. 20) and country codes (ISO 3166-1). Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace velkor::einvoice {

struct VatCategory {
  const char* code;
  const char* reason;  // exemption text; nullptr: none
};

// The code a sale of this tax category is written with ("standard" and "reduced" → S).
VatCategory vat_category_of(std::string_view tax_category);

// The tax category of a purchase from a group's code: AE → reverse_charge,
// K → intra_community_acquisition, Z → zero, E/G/O → exempt; "" for S and others
// (their rate decides).
std::string purchase_category_of(std::string_view code);

// 381, 396, 261, … (every credit-note code of UNTDID 1001 that EN 16931 allows).
bool is_credit_note_type(std::string_view code);
// 384, the corrected invoice.
bool is_corrected_invoice_type(std::string_view code);

// UN/ECE Recommendation 20 code of a unit ("Std" → "HUR", "Stück " → "H87", else "C62").
std::string unit_code(std::string_view unit);

// ISO 3166 alpha-2 code of a country as people write it ("Deutschland", "DE",
// "Österreich", "at"); an empty country is "DE"; unknown names give "".
std::string country_code(std::string_view country);

}  // namespace velkor::einvoice
