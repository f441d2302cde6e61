// The profit-tax estimate of a small business: the basic income-tax tariff (§ 32a
// Abs. 1 EStG) as a dated table, trade tax with its allowance and the credit under
// § 35 EStG, corporate tax and the solidarity surcharge (SolZG). Exact decimals; each
// step rounds to the cent where the estimate's description says so. An estimate of
// the regular case, never tax advice. Pure; thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/decimal/decimal.h"

namespace velkor::books::tax {

// One year's basic tariff: zone borders in whole euros and the coefficients.
struct TariffYear {
  int year;
  int64_t allowance;  // tax 0 up to here (12,348 € in 2026)
  int64_t zone2_end;  // end of the first progression zone
  int64_t zone3_end;  // end of the second progression zone
  int64_t zone4_end;  // end of the 42 % zone
  const char* a2;     // (a2 · y + b2) · y
  const char* b2;
  const char* a3;  // (a3 · z + b3) · z + c3
  const char* b3;
  const char* c3;
  const char* c4;     // 0.42 · x − c4
  const char* c5;     // 0.45 · x − c5
  int64_t soli_free;  // income-tax Freigrenze of the surcharge, euros
};

// The tariff in force for `year`: the newest row not after it (the earliest for older years).
const TariffYear& tariff_for(int year);
// The tariff year the estimates use and name in their note.
inline constexpr int kTariffYear = 2026;

// Income tax in cents for a profit in cents under the tariff: taxable income = whole
// euros rounded down, at least 0; the result rounded to the nearest cent, never < 0.
int64_t income_tax_cents(int64_t profit_cents, const TariffYear& tariff = tariff_for(kTariffYear));

// The surcharge on an income tax (cents): 0 up to the Freigrenze, then the smaller of
// 5.5 % of the tax and 11.9 % of the excess (§§ 3, 4 SolZG), rounded to the cent.
int64_t solidarity_cents(int64_t income_tax, const TariffYear& tariff = tariff_for(kTariffYear));

enum class LegalForm { SoleTrader, Corporation };  // einzel, gmbh

// gmbh, ug and ag are corporations; everything else (and nothing) a sole trader.
LegalForm legal_form_of(const std::string& company_legal_form);

struct ProfitTaxEstimate {
  int64_t trade_tax = 0;              // gewerbesteuerCent
  int64_t income_tax = 0;             // einkommensteuerCent (after the credit)
  int64_t corporate_tax = 0;          // koerperschaftsteuerCent
  int64_t solidarity = 0;             // soliCent
  int64_t total = 0;                  // gesamtCent
  int64_t after_tax = 0;              // nachSteuernCent
  std::optional<std::string> burden;  // quoteProzent with one decimal ("23.7"), none without profit
  std::vector<std::string> notes;
};

// The estimate for one profit. A missing multiplier counts as 0 (no trade tax): the
// callers show no reserve in that case.
ProfitTaxEstimate estimate_profit_tax(int64_t profit_cents, LegalForm form, const decimal::Decimal& multiplier);

// The reserve of a month: the month's profit × 12 through the annual estimate, then
// every figure ÷ 12 (rounded to the cent), so the annual tariff and allowances apply.
ProfitTaxEstimate estimate_month_reserve(int64_t month_profit_cents, LegalForm form,
                                         const decimal::Decimal& multiplier);

}  // namespace velkor::books::tax
