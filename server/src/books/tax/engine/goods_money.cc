/*
 * Computes two cent-rounded figures for a calculation sheet: the interest cost of capital tied up
 * in goods, and customs duty plus import VAT for one consignment. Both functions take exact
 * Decimal inputs and reduce them to whole numbers through cents_of. They append German notes that
 * describe the result for display.
 */
#include "books/tax/engine/goods_money.h"

#include <algorithm>

#include "common/decimal/cents.h"
#include "common/decimal/decimal_text.h"

namespace velkor::books::tax {
namespace {

using decimal::Decimal;

// Turns negative values into zero, so a negative term cannot shift the day count the wrong way.
Decimal zero_floor(const Decimal& x) { return x.sign() < 0 ? Decimal() : x; }
// Rounds to zero decimals, then divides the raw value by 10^kScale to get the integer. Callers
// pass values already in cents or in days.
int64_t cents_of(const Decimal& x) {
  return static_cast<int64_t>(decimal::round_to(x, 0).raw() / decimal::pow10(Decimal::kScale));
}
Decimal whole(int64_t v) { return Decimal::from_integer(v); }
Decimal div(const Decimal& a, const Decimal& b) { return *decimal::divide(a, b); }

}  // namespace

CapitalBinding capital_binding(const Decimal& production, const Decimal& rate, const std::optional<Decimal>& customer,
                               const std::optional<Decimal>& supplier, const Decimal& goods_input,
                               const Decimal& quantity) {
  CapitalBinding b;
  // Example: production 30, customer 14 and supplier 60 give −16 days. Absent terms count as 0.
  const Decimal days =
      zero_floor(production) + zero_floor(customer.value_or(Decimal())) - zero_floor(supplier.value_or(Decimal()));
  b.days = cents_of(days);
  const int64_t input = std::max<int64_t>(0, cents_of(goods_input));
  // Nothing is tied when days ≤ 0; a negative goods input is clamped to 0 beforehand.
  b.tied_cents = days.sign() > 0 ? input : 0;
  // Interest = tied × rate × days ÷ 36500. For example, 1,000,000 cents at 8 % for 45 days gives
  // 9863.01, which rounds to 9863.
  if (b.tied_cents > 0 && rate.sign() > 0)
    b.interest_cents =
        cents_of(div(decimal::multiply(decimal::multiply(whole(b.tied_cents), rate), days), whole(100 * 365)));
  // 9863 ÷ 100 pieces = 98.63, which rounds to 99. With a quantity ≤ 0, per_piece_cents stays
  // unset.
  if (quantity.sign() > 0) b.per_piece_cents = cents_of(div(whole(b.interest_cents), quantity));
  if (days.sign() <= 0) {
    b.note = "Der Lieferant finanziert die Ware — es wird nichts vorgelegt.";
  } else {
    // Formats with a decimal comma, then strips the '.' thousands marks, giving "10000,00".
    std::string euros = decimal::format_decimal(decimal::from_cents(Cents(input)));
    euros.erase(std::remove(euros.begin(), euros.end(), '.'), euros.end());
    b.note = euros + " € sind " + decimal::format_decimal_short(days) + " Tage gebunden.";
  }
  return b;
}

ImportCosts import_costs(const Decimal& goods_value, const std::optional<Decimal>& freight, const Decimal& duty_rate,
                         const std::optional<Decimal>& vat_rate, bool small_business) {
  ImportCosts c;
  const int64_t value = std::max<int64_t>(0, cents_of(goods_value));
  c.customs_value = value + std::max<int64_t>(0, cents_of(freight.value_or(Decimal())));
  // Only the goods value decides duty-freedom, and 15000 cents (150 €) is still free; freight
  // plays no part in this test.
  if (value <= 15000) {
    c.notes.push_back("Sachwert unter 150 € je Sendung — zollfrei. Die Einfuhrumsatzsteuer fällt trotzdem an.");
  } else {
    // Duty is charged on the customs value including freight: (15001 + 1000) × 12 % = 1920.12,
    // which rounds to 1920.
    c.duty = cents_of(div(decimal::multiply(whole(c.customs_value), zero_floor(duty_rate)), whole(100)));
  }
  c.vat_base = c.customs_value + c.duty;
  // Import VAT is charged on customs value plus duty: 17921 × 19 % = 3404.99, which rounds to
  // 3405.
  c.vat = cents_of(div(decimal::multiply(whole(c.vat_base), vat_rate.value_or(whole(19))), whole(100)));
  // A Kleinunternehmer books duty and VAT as expense with nothing pre-financed; otherwise only the
  // duty is expense and the VAT is pre-financed.
  if (small_business) {
    c.notes.push_back("Als Kleinunternehmer holst du die Einfuhrumsatzsteuer nicht zurück — sie ist echter Aufwand.");
    c.expense = c.duty + c.vat;
  } else {
    c.notes.push_back("Die Einfuhrumsatzsteuer ist Vorsteuer und kostet nur Liquidität, keinen Gewinn.");
    c.expense = c.duty;
    c.prefinanced = c.vat;
  }
  return c;
}

}  // namespace velkor::books::tax
