// The classification table: category × side × country class × regime → Kennzahlen,
// amounts, ZM kind and OSS class; the OSS rules for GR/EL, AT and XI.
#include "books/tax/engine/classify.h"

#include <gtest/gtest.h>

#include "books/tax/engine/countries.h"

namespace velkor::books::tax {
namespace {

// Builds a regular-regime sale for 2026 with OSS off. Country defaults to DE and VAT id to none.
TaxSource sale(std::string category, std::string rate, int64_t net, int64_t tax, std::string country = "DE",
               std::string vat_id = "") {
  TaxSource s;
  s.side = Side::Out;
  s.category = std::move(category);
  s.rate = std::move(rate);
  s.net_cents = net;
  s.tax_cents = tax;
  s.country = std::move(country);
  s.vat_id = std::move(vat_id);
  return s;
}

// A purchase is the same source with side In and an account code. The default 4980 reads as costs.
TaxSource purchase(std::string category, std::string rate, int64_t net, int64_t tax, std::string country = "DE",
                   std::string account = "4980") {
  // Built through sale, so a purchase also defaults to DE and takes no VAT id.
  TaxSource s = sale(std::move(category), std::move(rate), net, tax, std::move(country));
  s.side = Side::In;
  s.account_code = std::move(account);
  return s;
}

// One expected row, with amounts in cents. Empty strings mean no posting, and euer is the EÜR
// amount.
struct Case {
  const char* what;
  TaxSource source;
  const char* kz_base;
  int64_t base;
  const char* kz_tax;
  const char* kz_input;
  int64_t owed;
  int64_t input;
  const char* zm;
  const char* euer_line;
  int64_t euer;
};

// Switches the source to the Kleinunternehmer regime.
TaxSource ku(TaxSource s) {
  s.small_business = true;
  return s;
}
// Sets the receipt's deductible percent and its entertainment flag.
TaxSource with_share(TaxSource s, int pct, bool entertainment = false) {
  s.deductible_percent = pct;
  s.entertainment = entertainment;
  return s;
}

TEST(Classify, CategorySideCountryAndRegime) {
  // Traced values for sales: 16 % posts 35/36 with its 1600 owed as written, a credit note keeps
  // its minus signs, and EU supplies and EU reverse charge carry ZM kinds L and S. For purchases:
  // entertainment at 70 % keeps the whole 1900 input tax but counts 7000 cost, and the
  // Kleinunternehmer receipt counts 11900 gross. §13b at 19 % on 10000 owes and deducts 1900, and
  // without country it falls to 46/47. A Kleinunternehmer owes but deducts 0, and the § 4b
  // acquisition owes 0 with no input field.
  const Case cases[] = {
      {"19 % domestic", sale("standard", "19", 10000, 1900), "81", 10000, "", "", 1900, 0, "", "15", 10000},
      {"7 % domestic", sale("reduced", "7", 10000, 700), "86", 10000, "", "", 700, 0, "", "15", 10000},
      {"16 % of 2020 goes to 35/36", sale("standard", "16", 10000, 1600), "35", 10000, "36", "", 1600, 0, "", "15",
       10000},
      {"credit note negated", sale("standard", "19", -5000, -950), "81", -5000, "", "", -950, 0, "", "15", -5000},
      {"intra-community supply", sale("intra_community", "0", 20000, 0, "FR", "FR12345678901"), "41", 20000, "", "", 0,
       0, "L", "14", 20000},
      {"reverse charge to an EU business", sale("reverse_charge", "0", 30000, 0, "AT", "ATU12345678"), "21", 30000, "",
       "", 0, 0, "S", "14", 30000},
      {"reverse charge in Germany", sale("reverse_charge", "0", 30000, 0, "DE"), "60", 30000, "", "", 0, 0, "", "14",
       30000},
      {"reverse charge to a third country", sale("reverse_charge", "0", 30000, 0, "CH"), "45", 30000, "", "", 0, 0, "",
       "14", 30000},
      {"export is 43, not 48", sale("zero", "0", 40000, 0, "US"), "43", 40000, "", "", 0, 0, "", "14", 40000},
      {"exempt", sale("exempt", "0", 5000, 0), "48", 5000, "", "", 0, 0, "", "14", 5000},
      {"Kleinunternehmer sale: gross in line 12, no Kennzahl", ku(sale("small_business", "0", 10000, 0)), "", 0, "", "",
       0, 0, "", "12", 10000},
      {"receipt 19 %", purchase("standard", "19", 10000, 1900), "", 0, "", "66", 0, 1900, "", "66", 10000},
      {"partial share 50 %", with_share(purchase("standard", "19", 10000, 1900), 50), "", 0, "", "66", 0, 950, "", "66",
       5000},
      {"entertainment: whole input tax, 70 % cost", with_share(purchase("standard", "19", 10000, 1900), 70, true), "",
       0, "", "66", 0, 1900, "", "66", 7000},
      {"Kleinunternehmer receipt: no input tax, gross cost", ku(purchase("standard", "19", 10000, 1900)), "", 0, "", "",
       0, 0, "", "66", 11900},
      {"§13b from an EU supplier", purchase("reverse_charge", "19", 10000, 0, "IE"), "46", 10000, "47", "67", 1900,
       1900, "", "66", 10000},
      {"§13b from a third country", purchase("reverse_charge", "19", 10000, 0, "US"), "84", 10000, "85", "67", 1900,
       1900, "", "66", 10000},
      {"§13b without country assumes 46", purchase("reverse_charge", "19", 10000, 0, ""), "46", 10000, "47", "67", 1900,
       1900, "", "66", 10000},
      {"§13b for a Kleinunternehmer: owed, not deductible", ku(purchase("reverse_charge", "19", 10000, 0, "IE")), "46",
       10000, "47", "", 1900, 0, "", "66", 10000},
      {"acquisition 19 %", purchase("intra_community_acquisition", "19", 10000, 0, "NL"), "89", 10000, "", "61", 1900,
       1900, "", "66", 10000},
      {"acquisition 7 %", purchase("intra_community_acquisition", "7", 10000, 0, "NL"), "93", 10000, "", "61", 700, 700,
       "", "66", 10000},
      {"acquisition § 4b", purchase("intra_community_acquisition", "0", 10000, 0, "NL"), "91", 10000, "", "", 0, 0, "",
       "66", 10000},
      {"acquisition by a Kleinunternehmer", ku(purchase("intra_community_acquisition", "19", 10000, 0, "NL")), "89",
       10000, "", "", 1900, 0, "", "66", 10000},
  };
  // SCOPED_TRACE labels every failure with the case text.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every field is compared, so each case also pins the fields that must stay empty.
    const TaxBooking b = classify(c.source);
    EXPECT_EQ(b.kz_base, c.kz_base);
    EXPECT_EQ(b.base_cents, c.base);
    EXPECT_EQ(b.kz_tax, c.kz_tax);
    EXPECT_EQ(b.kz_input, c.kz_input);
    EXPECT_EQ(b.owed_cents, c.owed);
    EXPECT_EQ(b.input_cents, c.input);
    EXPECT_EQ(b.zm_kind, c.zm);
    EXPECT_EQ(b.euer_line, c.euer_line);
    EXPECT_EQ(b.euer_cents, c.euer);
  }
}

// A private receipt yields no input tax, no cost and no input field.
TEST(Classify, PrivateReceiptsCountNowhere) {
  TaxSource s = purchase("standard", "19", 10000, 1900);
  s.is_private = true;
  const TaxBooking b = classify(s);
  EXPECT_EQ(b.input_cents, 0);
  EXPECT_EQ(b.euer_cents, 0);
  EXPECT_EQ(b.kz_input, "");
}

TEST(Classify, InputGroupAndOrigin) {
  // Origin comes from the account's first digit and the input group from the rate: 16 % gives
  // "anderer", zero tax gives "ohne".
  EXPECT_EQ(classify(purchase("standard", "19", 100, 19, "DE", "3400")).origin, "wareneinkauf");
  EXPECT_EQ(classify(purchase("standard", "19", 100, 19, "DE", "0480")).origin, "anlagegut");
  EXPECT_EQ(classify(purchase("standard", "19", 100, 19, "DE", "")).origin, "unbekannt");
  EXPECT_EQ(classify(purchase("standard", "19", 100, 19, "DE", "4930")).input_group, "19");
  EXPECT_EQ(classify(purchase("standard", "16", 100, 16)).input_group, "anderer");
  EXPECT_EQ(classify(purchase("exempt", "0", 100, 0)).input_group, "ohne");
}

TEST(Classify, OssClassOfSales) {
  struct O {
    const char* country;
    const char* vat_id;
    bool oss;
    const char* want;
  };
  const O cases[] = {
      {"GR", "EL123456789", true, "eu_b2b"},  // EL is Greece's prefix, no mismatch
      {"AT", "", true, "oss"},
      {"AT", "", false, "inland"},
      {"XI", "", true, "unklar"},
      {"US", "", true, "ausfuhr"},
      {"DE", "", true, "inland"},
  };
  // Every case is a 19 % standard sale of 1000 net and 190 tax. Only country, VAT id and the OSS
  // switch differ.
  for (const O& c : cases) {
    SCOPED_TRACE(c.country);
    TaxSource s = sale("standard", "19", 1000, 190, c.country, c.vat_id);
    s.oss_active = c.oss;
    const TaxBooking b = classify(s);
    EXPECT_EQ(b.oss_class, c.want);
    // Only the oss class takes a sale out of the UStVA, leaving no Kennzahl and nothing owed.
    if (std::string(c.want) == "oss") {
      EXPECT_EQ(b.kz_base, "");  // declared through the OSS, not the UStVA
      EXPECT_EQ(b.owed_cents, 0);
    }
  }
  // The notes: a Greek EL id is no mismatch; AT at 19 % is not Austria's standard rate.
  TaxSource greek = sale("intra_community", "0", 1000, 0, "GR", "EL123456789");
  EXPECT_EQ(classify(greek).note, "");
  // With OSS on, no VAT id and 19 % to AT, the class is oss and the note compares 19 with
  // Austria's 20.
  TaxSource austria = sale("standard", "19", 1000, 190, "AT");
  austria.oss_active = true;
  EXPECT_EQ(classify(austria).note,
            "Berechnet wurden 19 % für AT; der Regelsatz dort ist 20 % (Stand Juli 2026). Möglich sind ein ermässigter "
            "Satz oder eine veraltete Einstellung im Shop — gebucht wird der berechnete Betrag.");
  // A DE prefix on an AT customer gives the mismatch note.
  EXPECT_NE(
      classify(sale("intra_community", "0", 1000, 0, "AT", "DE123456789")).note.find("USt-IdNr. beginnt mit \"DE\""),
      std::string::npos);
  // Helpers of countries.h: an EL id alone classes as EU, the rate lookup accepts lowercase "el",
  // and XI has no standard rate.
  EXPECT_EQ(classify_country("", "EL123"), CountryClass::Eu);
  EXPECT_EQ(*eu_standard_rate("AT"), 20);
  EXPECT_EQ(*eu_standard_rate("el"), 24);
  EXPECT_FALSE(eu_standard_rate("XI"));
}

}  // namespace
}  // namespace velkor::books::tax
