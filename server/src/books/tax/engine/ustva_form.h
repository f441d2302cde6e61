// The Kennzahlen of the VAT return as a dated table transcribed from the form USt 1 A:
// which field of the year's form takes which kind of posting. A new form year is a new
// row here (and a new rules version). Pure; thread-safe.
#pragma once

namespace velkor::books::tax {

struct UstvaForm {
  int from_year;
  const char* sale_19;         // 81
  const char* sale_7;          // 86
  const char* sale_other;      // 35 base
  const char* sale_other_tax;  // 36 tax
  const char* ic_supply;       // 41 intra-community supply
  const char* export_free;     // 43 other tax-free with input tax (exports)
  const char* exempt;          // 48 tax-free without input tax
  const char* eu_service;      // 21 service to an EU business (§ 18b)
  const char* not_taxable;     // 45 place of supply abroad
  const char* own_13b;         // 60 own sale, the recipient owes the tax
  const char* acq_19;          // 89
  const char* acq_7;           // 93
  const char* acq_other;       // 95
  const char* acq_other_tax;   // 98
  const char* acq_free;        // 91 (§ 4b)
  const char* rc_eu;           // 46
  const char* rc_eu_tax;       // 47
  const char* rc_other;        // 84
  const char* rc_other_tax;    // 85
  const char* input_invoices;  // 66
  const char* input_acq;       // 61
  const char* input_13b;       // 67
};

// The form in force for `year`: the newest row not after it (the earliest for older years).
const UstvaForm& ustva_form(int year);

}  // namespace velkor::books::tax
