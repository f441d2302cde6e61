/*
 * Checks convert_to_euro end to end: the euro value to eleven places and the derivation text,
 * including variants without a code, without a fee, and without an ISO date. It also checks the
 * error for each missing input.
 */
#include "common/decimal/currency.h"

#include <gtest/gtest.h>

#include <cmath>

#include "common/decimal/decimal_text.h"

namespace velkor::decimal {
namespace {

TEST(Currency, ConvertsWithFeeAndDerivation) {
  auto r = convert_to_euro({"1.085,00", "USD", "1,085", 1.5, "2026-01-02", "EZB"});
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(format_decimal(r->euro, 11), "1.015,00000000000");  // 1000 € + 1,5 %
  EXPECT_EQ(r->derivation, "1.085,00 USD ÷ 1,085 + 1,5 % Umrechnungsgebühr (Kurs vom 02.01.2026, EZB)");

  auto plain = convert_to_euro({"100", "", "3", std::nullopt, "", ""});
  ASSERT_TRUE(plain.ok());
  // 100 ÷ 3 stops at eleven decimals.
  EXPECT_EQ(format_decimal(plain->euro, 11), "33,33333333333");
  EXPECT_EQ(plain->derivation, "100,00 ÷ 3");

  // A zero fee and a free-text date: no fee part appears, and the date shows as entered.
  auto no_fee = convert_to_euro({"50", "CHF", "0,5", 0.0, "letzte Woche", ""});
  EXPECT_EQ(no_fee->derivation, "50,00 CHF ÷ 0,5 (Kurs vom letzte Woche)");
  EXPECT_EQ(format_decimal(no_fee->euro), "100,00");
}

TEST(Currency, NamesWhatIsMissing) {
  EXPECT_EQ(convert_to_euro({"", "USD", "1,1", {}, "", ""}).error().message, "Kein Betrag eingetragen.");
  EXPECT_EQ(convert_to_euro({"abc", "USD", "1,1", {}, "", ""}).error().message, "Kein Betrag eingetragen.");
  EXPECT_EQ(convert_to_euro({"10", "JPY", "", {}, "", ""}).error().message,
            "Kein Kurs für JPY hinterlegt — ohne ihn gibt es keinen Eurobetrag.");
  // A blank code together with a rate that parses to zero falls into the generic rate message.
  EXPECT_EQ(convert_to_euro({"10", " ", "0,000", {}, "", ""}).error().message,
            "Kein Kurs für die Fremdwährung hinterlegt — ohne ihn gibt es keinen Eurobetrag.");
  EXPECT_EQ(convert_to_euro({"10", "USD", "1", NAN, "", ""}).error().code, "factor_not_finite");
}

}  // namespace
}  // namespace velkor::decimal
