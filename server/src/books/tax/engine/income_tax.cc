/*
 * Estimates trade tax, income or corporate tax and the solidarity surcharge for a profit in cents.
 * estimate_profit_tax first derives the trade-tax measure from the profit, cut to whole hundreds
 * of euros. For sole traders it runs income_tax_cents on the full profit, credits trade tax
 * against that tax and then applies solidarity_cents. Corporations pay a flat 15 % plus 5.5 % of
 * it. estimate_month_reserve annualises a month's profit and divides each tax by 12. Tariff rows
 * come from kTariffs through tariff_for.
 */
#include "books/tax/engine/income_tax.h"

#include <algorithm>
#include <array>

#include "common/decimal/cents.h"
#include "common/decimal/decimal_text.h"

namespace velkor::books::tax {
namespace {

using decimal::Decimal;

// § 32a Abs. 1 EStG, version for 2026; the Freigrenze of § 3 Abs. 3 SolZG for 2026.
constexpr std::array<TariffYear, 1> kTariffs{{
    {2026, 12348, 17799, 69878, 277825, "914.51", "1400", "173.10", "2397", "1034.87", "11135.63", "19470.38", 20350},
}};

// Tariff coefficients are kept as text and parsed on each use, so they stay exact decimals.
Decimal dec(const char* text) { return *decimal::parse_decimal(text); }
Decimal euros(int64_t e) { return Decimal::from_integer(e); }
Decimal cents_dec(int64_t c) { return decimal::from_cents(Cents(c)); }
int64_t to_cent(const Decimal& x) {
  auto c = decimal::to_cents(x);
  return c ? c->value() : 0;  // only amounts beyond ±2^53 cents fail, far outside any profit
}
Decimal percent(const Decimal& x, const char* p) { return *decimal::divide(decimal::multiply(x, dec(p)), euros(100)); }

std::string euro_text(int64_t cents) {
  // 4970,00: no thousands mark, as the notes print it.
  std::string s = decimal::format_decimal(cents_dec(cents));
  s.erase(std::remove(s.begin(), s.end(), '.'), s.end());
  return s;
}

}  // namespace

// Returns the newest row whose year is not after `year`. The start at the front serves years
// before the first row, and rows must stay ordered by year.
const TariffYear& tariff_for(int year) {
  const TariffYear* best = &kTariffs.front();
  for (const auto& t : kTariffs)
    if (t.year <= year) best = &t;
  return *best;
}

int64_t income_tax_cents(int64_t profit_cents, const TariffYear& t) {
  // Taxable income is whole euros rounded down. 1234899 cents becomes 12348, which equals the
  // allowance, so the tax is 0; 1234900 becomes 12349, a tax of 14 cents. A negative profit counts
  // as 0.
  const int64_t x = std::max<int64_t>(0, profit_cents >= 0 ? profit_cents / 100 : 0);
  Decimal tax;
  if (x <= t.allowance) return 0;
  if (x <= t.zone2_end) {
    // y is the income above the allowance in units of 10,000 €; zone 3 uses z from zone2_end the
    // same way.
    const Decimal y = *decimal::divide(euros(x - t.allowance), euros(10000));
    tax = decimal::multiply(decimal::multiply(dec(t.a2), y) + dec(t.b2), y);
  } else if (x <= t.zone3_end) {
    const Decimal z = *decimal::divide(euros(x - t.zone2_end), euros(10000));
    tax = decimal::multiply(decimal::multiply(dec(t.a3), z) + dec(t.b3), z) + dec(t.c3);
  } else if (x <= t.zone4_end) {
    // The flat zones subtract c4 or c5 so that each zone joins the previous one without a jump.
    tax = decimal::multiply(dec("0.42"), euros(x)) - dec(t.c4);
  } else {
    tax = decimal::multiply(dec("0.45"), euros(x)) - dec(t.c5);
  }
  // Rounded to the nearest cent and clamped so that no tax is negative.
  return std::max<int64_t>(0, to_cent(tax));
}

int64_t solidarity_cents(int64_t income_tax, const TariffYear& t) {
  // soli_free is in euros; the income tax it is compared against is in cents.
  const int64_t free = t.soli_free * 100;
  if (income_tax <= free) return 0;
  const int64_t full = to_cent(percent(cents_dec(income_tax), "5.5"));
  // Just above the Freigrenze the excess rule is the smaller one. A tax of 2045000 gives a zone
  // value of 11.9 % of 10000 = 1190, against a full value of 112475.
  const int64_t zone = to_cent(percent(cents_dec(income_tax - free), "11.9"));
  return std::min(full, zone);
}

LegalForm legal_form_of(const std::string& f) {
  // Matches exact lower-case strings only, so "GmbH" reads as a sole trader.
  return f == "gmbh" || f == "ug" || f == "ag" ? LegalForm::Corporation : LegalForm::SoleTrader;
}

ProfitTaxEstimate estimate_profit_tax(int64_t profit, LegalForm form, const Decimal& multiplier) {
  ProfitTaxEstimate e;
  e.notes.push_back("Regelfall, Tarifstand " + std::to_string(kTariffYear) +
                    ". Keine Steuerberatung — für eine belastbare Zahl gehört das zum Steuerberater.");
  // Profit ≤ 0 leaves burden unset and every tax 0, with after_tax equal to the profit itself.
  if (profit <= 0) {
    e.after_tax = profit;
    e.notes.push_back("Kein Gewinn — keine Ertragsteuer.");
    return e;
  }
  const bool corp = form == LegalForm::Corporation;
  const int64_t allowance = corp ? 0 : 2450000;
  if (corp) e.notes.push_back("Eine GmbH bekommt den Freibetrag von 24.500 € nicht (§ 11 GewStG).");
  // The base is cut to whole hundreds of euros before the 3.5 % (§ 11 Abs. 1 GewStG).
  const int64_t base = std::max<int64_t>(0, profit - allowance) / 10000 * 10000;
  const int64_t measure = to_cent(percent(cents_dec(base), "3.5"));
  e.trade_tax = multiplier.sign() > 0
                    ? to_cent(*decimal::divide(decimal::multiply(cents_dec(measure), multiplier), euros(100)))
                    : 0;
  if (!corp) {
    const int64_t before = income_tax_cents(profit);
    // The credit is capped at four times the measure, at the trade tax actually due and at the
    // income tax itself, so it never drives the tax below zero.
    const int64_t credit = std::min({4 * measure, e.trade_tax, before});
    e.income_tax = std::max<int64_t>(0, before - credit);
    if (credit > 0) e.notes.push_back("Gewerbesteuer nach § 35 EStG angerechnet: " + euro_text(credit) + " €.");
    e.solidarity = solidarity_cents(e.income_tax);
    // The note also appears when the income tax is 0, for instance below the allowance.
    if (e.solidarity == 0) e.notes.push_back("Solidaritätszuschlag nicht angesetzt (Freigrenze).");
  } else {
    // Corporate tax is 15 % of the full profit: 6000000 gives 900000, and the surcharge of 5.5 %
    // gives 49500, with no Freigrenze.
    e.corporate_tax = to_cent(percent(cents_dec(profit), "15"));
    e.solidarity = to_cent(percent(cents_dec(e.corporate_tax), "5.5"));
  }
  e.total = e.trade_tax + e.income_tax + e.corporate_tax + e.solidarity;
  e.after_tax = profit - e.total;
  // Burden = total × 100 ÷ profit; 1423323 of 6000000 gives 23.72, printed "23.7". The thousands
  // dots are dropped and the comma becomes the decimal point.
  const Decimal share = *decimal::divide(decimal::multiply(cents_dec(e.total), euros(100)), cents_dec(profit));
  std::string burden = decimal::format_decimal(share, 1);
  burden.erase(std::remove(burden.begin(), burden.end(), '.'), burden.end());  // thousands marks
  std::replace(burden.begin(), burden.end(), ',', '.');
  e.burden = burden;
  return e;
}

ProfitTaxEstimate estimate_month_reserve(int64_t month_profit, LegalForm form, const Decimal& multiplier) {
  // 500000 becomes 6000000 for the year. Each tax is divided by 12 and rounded on its own: 41417 +
  // 77194 = 118611. Burden and notes are copied from the annual estimate.
  ProfitTaxEstimate year = estimate_profit_tax(month_profit * 12, form, multiplier);
  auto month = [](int64_t v) { return to_cent(*decimal::divide(cents_dec(v), euros(12))); };
  ProfitTaxEstimate e = year;
  e.trade_tax = month(year.trade_tax);
  e.income_tax = month(year.income_tax);
  e.corporate_tax = month(year.corporate_tax);
  e.solidarity = month(year.solidarity);
  e.total = e.trade_tax + e.income_tax + e.corporate_tax + e.solidarity;
  e.after_tax = month_profit - e.total;
  return e;
}

}  // namespace velkor::books::tax
