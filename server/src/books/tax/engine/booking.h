// The tax booking: one tax group of a finalised outgoing document or one confirmed
// expense, classified once under the company's regime on its date and stored in
// `steuer_buchungen`. The reports only add these rows up, so a document's tax reading
// never changes after the fact — a new rules version rebuilds them all at once.
// Plain records; thread-safe as values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/dates.h"

namespace velkor::books::tax {

// Raised whenever classify() reads a source differently; stored with every row so a
// rebuild can tell old readings from new ones.
inline constexpr int kRulesVersion = 1;

enum class Side { Out, In };  // own sales; purchases and costs

// Where the other party sits, from its country and VAT id.
enum class CountryClass { De, Eu, Third, Unknown };

// What classify() reads: a tax group of a document (net and tax already signed as the
// books see them: a credit note negated, a cancellation as it stands) or an expense.
struct TaxSource {
  Side side = Side::Out;
  int year = 2026;       // year of the booking day: picks the form's Kennzahlen
  std::string category;  // standard, reduced, zero, exempt, reverse_charge, …
  std::string rate;      // percent text of the group ("19", "5.5"); for §13b and
                         // acquisitions the German rate the buyer owes ("0" = § 4b)
  int64_t net_cents = 0;
  int64_t tax_cents = 0;        // tax on the document or receipt
  std::string country;          // the other party's country code as written ("" = none)
  std::string vat_id;           // the other party's VAT id as written
  bool small_business = false;  // the company's regime on the booking date
  bool oss_active = false;      // the company declares distance sales through the OSS
  // Expenses only.
  int deductible_percent = 100;
  bool is_private = false;
  bool entertainment = false;  // account named "Bewirtung": input tax counts fully
  std::string account_code;    // "" without account
  std::string euer_line;       // the account's line of the EÜR ("" without)
};

// The classified reading, column for column as `steuer_buchungen` stores it.
struct TaxBooking {
  CountryClass country_class = CountryClass::Unknown;
  std::string country;  // normalised two letters (GR for EL), "" unknown
  // Up to three form postings: the base, a tax field of the form (36, 47, 85, 98) and
  // an input-tax field (66, 61, 67). Empty = no posting.
  std::string kz_base;
  int64_t base_cents = 0;
  std::string kz_tax;
  std::string kz_input;
  int64_t owed_cents = 0;   // VAT owed: output tax, §13b or acquisition tax
  int64_t input_cents = 0;  // deductible input tax
  int64_t not_deductible_cents = 0;
  std::string euer_line;    // line of the Anlage EÜR
  int64_t euer_cents = 0;   // the amount that line counts when paid
  std::string zm_kind;      // "L", "S" or "" (not in the ZM)
  std::string oss_class;    // inland, eu_b2b, oss, ausfuhr, unklar; "" for purchases
  std::string input_group;  // 19, 7, anderer, ohne; "" for sales
  std::string origin;       // wareneinkauf, anlagegut, kosten, unbekannt; "" for sales
  std::string note;         // what a person should check, else ""
};

const char* country_class_key(CountryClass c);  // "DE", "EU", "DRITTLAND", "UNBEKANNT"

}  // namespace velkor::books::tax
