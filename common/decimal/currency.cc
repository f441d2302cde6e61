/*
 * Converts a foreign amount into euros with exact Decimal arithmetic, and builds the derivation
 * text shown beside it. The amount and rate are parsed from German decimal text, and the amount is
 * divided by the rate. An optional fee percentage is applied through gross_from_net. The rate date
 * and origin are added in parentheses, with the date shown the German way when it is an ISO day.
 */
#include "common/decimal/currency.h"

#include "common/dates.h"
#include "common/decimal/decimal_text.h"
#include "common/decimal/factor.h"
#include "common/decimal/white_space.h"

namespace velkor::decimal {
namespace {

// An ISO day is shown the German way; anything else as it was entered.
std::string shown_date(std::string_view date) {
  auto parsed = parse_date(date);
  // Free text such as "letzte Woche" passes through unchanged.
  return parsed ? format_german(*parsed) : std::string(date);
}

}  // namespace

Result<EuroAmount> convert_to_euro(const ForeignAmount& foreign) {
  const auto amount = parse_decimal(foreign.amount);
  // The amount is checked before the rate, so a missing amount is reported even when the rate is
  // missing too.
  if (!amount) return make_error("no_amount", "Kein Betrag eingetragen.");
  const std::string_view code = trim_white_space(foreign.code);
  const auto rate = parse_decimal(foreign.rate_per_euro);
  // A rate that parses to zero, such as "0,000", counts as missing and never reaches divide.
  if (!rate || rate->is_zero())
    return make_error("no_rate", "Kein Kurs für " +
                                     (code.empty() ? std::string("die Fremdwährung") : std::string(code)) +
                                     " hinterlegt — ohne ihn gibt es keinen Eurobetrag.");

  // For example, 1.085,00 ÷ 1,085 is exactly 1000.
  Decimal euro = divide(*amount, *rate).value();  // the rate is not zero
  std::string derivation = format_decimal(*amount);
  if (!code.empty()) derivation += " " + std::string(code);
  // The amount uses format_decimal's default places and the rate its shortest form: "100" reads
  // "100,00", while "1,0850" reads "1,085".
  derivation += " ÷ " + format_decimal_short(*rate);

  // A fee of 0 is skipped, so the derivation never shows "+ 0 %".
  if (foreign.fee_percent && *foreign.fee_percent != 0) {
    auto fee = factor_from_double(*foreign.fee_percent);
    if (!fee) return fee.error();
    euro = gross_from_net(euro, *fee);  // × (1 + fee ÷ 100), exactly
    derivation += " + " + format_decimal_short(to_decimal(*fee)) + " % Umrechnungsgebühr";
  }
  const std::string_view date = trim_white_space(foreign.date);
  // The origin appears only inside the date's parentheses, so an origin without a date is left
  // out.
  if (!date.empty()) {
    derivation += " (Kurs vom " + shown_date(date);
    const std::string_view origin = trim_white_space(foreign.origin);
    if (!origin.empty()) derivation += ", " + std::string(origin);
    derivation += ")";
  }
  return EuroAmount{std::move(euro), std::move(derivation)};
}

}  // namespace velkor::decimal
