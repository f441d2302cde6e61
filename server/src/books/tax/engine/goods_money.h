// The two companions of the profit-tax estimate on a calculation sheet: the capital
// tied up between paying for goods and selling them, and customs duty with import VAT.
// Exact decimals, rounded to the cent. Pure; thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/decimal/decimal.h"

namespace velkor::books::tax {

struct CapitalBinding {
  int64_t days = 0;                        // umschlagTage, may be ≤ 0
  int64_t tied_cents = 0;                  // gebundenCent
  int64_t interest_cents = 0;              // zinskostenCent
  std::optional<int64_t> per_piece_cents;  // zinsJeStueckCent
  std::string note;                        // hinweis
};

// Days = production + customer term − supplier term (each at least 0; absent terms 0).
CapitalBinding capital_binding(const decimal::Decimal& production_days, const decimal::Decimal& rate_percent,
                               const std::optional<decimal::Decimal>& customer_days,
                               const std::optional<decimal::Decimal>& supplier_days,
                               const decimal::Decimal& goods_input, const decimal::Decimal& quantity);

struct ImportCosts {
  int64_t customs_value = 0;  // zollwertCent
  int64_t duty = 0;           // zollCent
  int64_t vat_base = 0;       // eustBemessungCent
  int64_t vat = 0;            // eustCent
  int64_t expense = 0;        // kostenCent
  int64_t prefinanced = 0;    // vorfinanzierungCent
  std::vector<std::string> notes;
};

// Goods worth at most 150 € per consignment are duty-free; import VAT at `vat_rate`
// (19 when absent) is real cost for a Kleinunternehmer, otherwise only pre-financed.
ImportCosts import_costs(const decimal::Decimal& goods_value_cents,
                         const std::optional<decimal::Decimal>& freight_cents, const decimal::Decimal& duty_rate,
                         const std::optional<decimal::Decimal>& vat_rate, bool small_business);

}  // namespace velkor::books::tax
