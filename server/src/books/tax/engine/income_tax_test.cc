// The tariff and the estimates against the published examples; every zone border of
// the tariff continuous within 1 € and rising (a mistyped constant breaks one).
#include "books/tax/engine/income_tax.h"

#include <gtest/gtest.h>

#include "books/tax/engine/goods_money.h"
#include "common/decimal/decimal_text.h"

namespace velkor::books::tax {
namespace {

decimal::Decimal d(const char* t) { return *decimal::parse_decimal(t); }

TEST(IncomeTax, PublishedValues) {
  const std::pair<int64_t, int64_t> cases[] = {
      {1234899, 0}, {1234900, 14}, {1779900, 103487}, {5000000, 1054833}, {30000000, 11552962}, {-500, 0},
  };
  for (const auto& [profit, tax] : cases) EXPECT_EQ(income_tax_cents(profit), tax) << profit;
}

TEST(IncomeTax, ZoneBordersAreContinuousAndRising) {
  const TariffYear& t = tariff_for(2026);
  for (int64_t border : {t.allowance, t.zone2_end, t.zone3_end, t.zone4_end}) {
    const int64_t at = income_tax_cents(border * 100);
    const int64_t next = income_tax_cents((border + 1) * 100);
    EXPECT_GE(next, at) << border;
    EXPECT_LE(next - at, 100) << border;  // one euro more income never costs a jump
  }
  int64_t last = -1;
  for (int64_t x = 0; x <= 400000; x += 997) {
    const int64_t tax = income_tax_cents(x * 100);
    EXPECT_GE(tax, last) << x;
    last = tax;
  }
}

TEST(ProfitTax, SoleTraderAndCorporation) {
  const ProfitTaxEstimate e = estimate_profit_tax(6000000, LegalForm::SoleTrader, d("400"));
  EXPECT_EQ(e.trade_tax, 497000);
  EXPECT_EQ(e.income_tax, 926323);
  EXPECT_EQ(e.total, 1423323);
  EXPECT_EQ(e.after_tax, 4576677);
  EXPECT_EQ(*e.burden, "23.7");
  ASSERT_EQ(e.notes.size(), 3u);
  EXPECT_EQ(e.notes[1], "Gewerbesteuer nach § 35 EStG angerechnet: 4970,00 €.");
  EXPECT_EQ(e.notes[2], "Solidaritätszuschlag nicht angesetzt (Freigrenze).");

  const ProfitTaxEstimate g = estimate_profit_tax(6000000, LegalForm::Corporation, d("400"));
  EXPECT_EQ(g.trade_tax, 840000);
  EXPECT_EQ(g.corporate_tax, 900000);
  EXPECT_EQ(g.solidarity, 49500);
  EXPECT_EQ(g.total, 1789500);
  EXPECT_EQ(*g.burden, "29.8");
  EXPECT_EQ(g.notes[1], "Eine GmbH bekommt den Freibetrag von 24.500 € nicht (§ 11 GewStG).");

  const ProfitTaxEstimate small = estimate_profit_tax(2000000, LegalForm::SoleTrader, d("400"));
  EXPECT_EQ(small.trade_tax, 0);
  EXPECT_EQ(small.notes.size(), 2u);  // no credit note, still the surcharge note

  const ProfitTaxEstimate loss = estimate_profit_tax(-100, LegalForm::SoleTrader, d("400"));
  EXPECT_EQ(loss.total, 0);
  EXPECT_FALSE(loss.burden);
  EXPECT_EQ(loss.notes.back(), "Kein Gewinn — keine Ertragsteuer.");
}

TEST(ProfitTax, TradeBaseIsCutToHundredsAndSurchargeHasAFreeZone) {
  // 60,099 € − 24,500 € = 35,599 € → 35,500 € → 1,242.50 €; trade tax at 400 % is 4,970.00 €.
  EXPECT_EQ(estimate_profit_tax(6009900, LegalForm::SoleTrader, d("400")).trade_tax, 497000);
  EXPECT_EQ(solidarity_cents(2035000), 0);
  // Just above the free zone: 11.9 % of the excess, not 5.5 % of the whole.
  EXPECT_EQ(solidarity_cents(2045000), 1190);
  EXPECT_EQ(solidarity_cents(10000000), 550000);
  // A profit high enough to owe the surcharge drops the note.
  const ProfitTaxEstimate rich = estimate_profit_tax(20000000, LegalForm::SoleTrader, d("400"));
  EXPECT_GT(rich.solidarity, 0);
  for (const auto& n : rich.notes) EXPECT_NE(n, "Solidaritätszuschlag nicht angesetzt (Freigrenze).");
}

TEST(ProfitTax, MonthReserveAnnualises) {
  // One month of 5,000 €: a year of 60,000 € through the tariff, a twelfth of its tax.
  const ProfitTaxEstimate m = estimate_month_reserve(500000, LegalForm::SoleTrader, d("400"));
  EXPECT_EQ(m.total, 118611);  // 4,970.00 € and 9,263.23 € each ÷ 12, rounded per tax
  EXPECT_EQ(m.after_tax, 500000 - m.total);
}

TEST(GoodsMoney, CapitalBindingExamples) {
  const CapitalBinding none = capital_binding(d("30"), d("8"), d("14"), d("60"), d("1000000"), d("100"));
  EXPECT_EQ(none.days, -16);
  EXPECT_EQ(none.tied_cents, 0);
  EXPECT_EQ(none.note, "Der Lieferant finanziert die Ware — es wird nichts vorgelegt.");
  const CapitalBinding tied = capital_binding(d("45"), d("8"), std::nullopt, std::nullopt, d("1000000"), d("100"));
  EXPECT_EQ(tied.interest_cents, 9863);
  EXPECT_EQ(*tied.per_piece_cents, 99);
  EXPECT_EQ(tied.note, "10000,00 € sind 45 Tage gebunden.");
}

TEST(GoodsMoney, ImportDutyFreeUpTo150Euros) {
  const ImportCosts free = import_costs(d("15000"), std::nullopt, d("12"), std::nullopt, false);
  EXPECT_EQ(free.duty, 0);
  EXPECT_EQ(free.vat, 2850);
  EXPECT_EQ(free.prefinanced, 2850);
  const ImportCosts dutiable = import_costs(d("15001"), d("1000"), d("12"), std::nullopt, true);
  EXPECT_EQ(dutiable.customs_value, 16001);
  EXPECT_EQ(dutiable.duty, 1920);
  EXPECT_EQ(dutiable.vat, 3405);  // (16001 + 1920) × 19 %
  EXPECT_EQ(dutiable.expense, 1920 + 3405);
  EXPECT_EQ(dutiable.prefinanced, 0);
}

}  // namespace
}  // namespace velkor::books::tax
