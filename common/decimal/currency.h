// Foreign amounts in euros: the amount divided by the rate "per euro", plus an
// optional conversion fee, with a one-line derivation the sheet shows beside the
// amount. Pure functions; thread-safe.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "common/decimal/decimal.h"
#include "common/result.h"

namespace velkor::decimal {

// The currencies offered for foreign amounts.
inline constexpr std::array<std::string_view, 10> kForeignCurrencies = {"USD", "CNY", "GBP", "CHF", "PLN",
                                                                        "TRY", "JPY", "SEK", "DKK", "CZK"};

struct ForeignAmount {
  std::string amount;                 // German decimal text, e.g. "1.250,00"
  std::string code;                   // "USD"; may be empty
  std::string rate_per_euro;          // German decimal text, e.g. "1,0850"
  std::optional<double> fee_percent;  // conversion fee; absent or 0 = none
  std::string date;                   // day of the rate, "YYYY-MM-DD" or as entered; may be empty
  std::string origin;                 // where the rate comes from, e.g. "EZB"; may be empty
};

struct EuroAmount {
  Decimal euro;
  std::string derivation;  // "1.250,00 USD ÷ 1,085 + 1,5 % Umrechnungsgebühr (Kurs vom 02.01.2026, EZB)"
};

// euro = div(amount × 10^11, rate), then × (1 + fee ÷ 100) when a fee is set.
// Errors: "no_amount" ("Kein Betrag eingetragen.") when the amount text is empty or
// no number; "no_rate" ("Kein Kurs für USD hinterlegt — ohne ihn gibt es keinen
// Eurobetrag.", "die Fremdwährung" without a code) when the rate is missing, no
// number or zero; "factor_not_finite" for a fee that is NaN or infinite.
Result<EuroAmount> convert_to_euro(const ForeignAmount& foreign);

}  // namespace velkor::decimal
