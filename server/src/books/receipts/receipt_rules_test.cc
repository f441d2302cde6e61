/*
 * Tests the rule-based receipt reader through its three entry points: amounts_in_line on single
 * lines, ocr_extraction on whole receipt texts with OCR noise, and plausibility_findings on
 * hand-built extractions. Every call passes the fixed day "2026-03-10" as today, so the future and
 * age checks give the same result on any run. The IBAN test reads its valid and invalid numbers
 * from a JSON fixture found through source_dir(), so it needs the source tree at run time.
 */
#include "books/receipts/receipt_rules.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/json_fields.h"
#include "common/source_dir.h"

namespace velkor::books::receipts {
namespace {

// The cases pin the rules: a date and a clock time give no amount, a single decimal place ("3,2")
// is not an amount, a leading minus gives negative cents, and several amounts on one line come
// back in their order.
TEST(ReceiptRules, AmountsInALine) {
  const struct {
    const char* line;
    std::vector<int64_t> cents;
  } cases[] = {
      {"SUMME EUR 12,50", {1250}},
      {"Total 1,234.56", {123456}},
      {"Gesamt 1.234,56 €", {123456}},
      {"2 x Laugenbrezei 2,4O", {240}},  // O read for 0
      {"1O,5O EUR", {1050}},
      {"Datum 15.03.2026 12:30", {}},
      {"MwSt 7% 0,36", {36}},
      {"A 19% 10,00 1,90 11,90", {1000, 190, 1190}},
      {"Bio Brot 3,2", {}},
      {"Rabatt -1,00", {-100}},
  };
  // Streaming the input line names the failing case, since the loop shares one test.
  for (const auto& c : cases) EXPECT_EQ(amounts_in_line(c.line), c.cents) << c.line;
}

// In "two rates" the expected tax 450 is the two rate lines' taxes 70 + 380 taken together. In the
// last case, with no total keyword, the largest amount 320 is expected and tax, rate and date stay
// empty.
TEST(ReceiptRules, ReadsAReceiptThroughOcrNoise) {
  const struct {
    const char* what;
    const char* text;
    std::optional<int64_t> gross, tax;
    std::optional<double> rate;
    std::optional<std::string> date;
  } cases[] = {
      {"bakery, lower-case tax word",
       "Baeckerei Sonnenkorn\nDatum: 02.03.2026\n2 x Laugenbrezei 2,40\nKaffee 3,10\nSUMME EUR 5,50\nuSt 7% 0,36\n",
       550, 36, 7.0, "2026-03-02"},
      {"O for 0 in the total", "Tankstelle Nord\n01.03.26\nSumme 5O,OO\nMwSt 19% 7,98\n", 5000, 798, 19.0,
       "2026-03-01"},
      {"two rates", "Markt GmbH\n05.03.2026\nA 7% 10,00 0,70 10,70\nB 19% 20,00 3,80 23,80\nZU ZAHLEN 34,50\n", 3450,
       450, 19.0, "2026-03-05"},
      {"english separators", "Cloud Ltd\nInvoice No INV-77\nDate 2026-02-28\nTotal 1,190.00\nVAT 19% 190.00\n", 119000,
       19000, 19.0, "2026-02-28"},
      {"no keyword: the largest amount", "Kiosk\n3,20\n1,10\n", 320, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fixed today keeps the date checks stable; every expected date lies before it.
    const Extraction e = ocr_extraction(c.text, "2026-03-10");
    EXPECT_EQ(e.brutto_cent, c.gross);
    EXPECT_EQ(e.steuer_cent, c.tax);
    EXPECT_EQ(e.steuersatz, c.rate);
    EXPECT_EQ(e.datum, c.date);
    EXPECT_EQ(e.quelle, "ocr");
    // Even a fully reconciled OCR read stays below the 1 of an e-invoice.
    EXPECT_LT(e.konfidenz, 1.0);
  }
}

TEST(ReceiptRules, IdsAndNumbersOnlyWhenTheyCheckOut) {
  const Extraction e = ocr_extraction(
      "Papier Schulz KG\nHauptstr. 5\nUSt-IdNr.: DE 136 695 976\nSt.-Nr. 21/815/08150\nRechnungs-Nr.: RE-2026-17\n"
      "IBAN DE89 3704 0044 0532 0130 00\nDatum 01.03.2026\nGesamtbetrag 119,00\nMwSt 19% 19,00\n",
      "2026-03-10");
  EXPECT_EQ(e.lieferant, "Papier Schulz KG");
  // The VAT id and the IBAN come back without the spaces they were printed with.
  EXPECT_EQ(e.lieferant_ust_id, "DE136695976");
  EXPECT_EQ(e.lieferant_land, "DE");
  EXPECT_EQ(e.steuernummer, "21/815/08150");
  EXPECT_EQ(e.rechnungsnummer, "RE-2026-17");
  EXPECT_EQ(e.iban, "DE89370400440532013000");
  EXPECT_TRUE(e.auffaelligkeiten.empty());
  // Reconciled tax, date, supplier and number: high, yet below an e-invoice's 1.
  EXPECT_GT(e.konfidenz, 0.8);

  // Each id here differs from the valid one above only in its last digit, so the checks reject
  // both and the confidence drops below 0.5.
  const Extraction bad =
      ocr_extraction("Laden\nUSt-IdNr. DE136695977\nIBAN DE89 3704 0044 0532 0130 01\n", "2026-03-10");
  EXPECT_FALSE(bad.lieferant_ust_id);
  EXPECT_FALSE(bad.iban);
  EXPECT_LT(bad.konfidenz, 0.5);
}

// IBANs made once with an independent implementation (python3-stdnum): valid ones are
// found in their printed groups, one wrong digit is never taken.
TEST(ReceiptRules, IbansFromAnIndependentFixture) {
  std::ifstream in(std::string(velkor::testing::source_dir()) + "/server/src/books/receipts/testdata/ibans.json");
  std::stringstream ss;
  ss << in.rdbuf();
  const Json cases = Json::parse(ss.str());
  // Asserting the count stops the test if the fixture is empty or truncated, which would otherwise
  // let the loops pass without checking anything.
  ASSERT_EQ(cases["gueltig"].size(), 6u);
  for (const auto& v : cases["gueltig"]) {
    const std::string printed = v.get<std::string>();
    // The expected IBAN is the printed form with every space removed.
    std::string compact;
    for (char c : printed)
      if (c != ' ') compact.push_back(c);
    EXPECT_EQ(ocr_extraction("Laden\nIBAN: " + printed + "\n", "2026-03-10").iban, compact) << printed;
  }
  for (const auto& v : cases["falsch"])
    EXPECT_FALSE(ocr_extraction("Laden\nIBAN: " + v.get<std::string>() + "\n", "2026-03-10").iban) << v;
}

TEST(ReceiptRules, Plausibility) {
  Extraction e;
  e.brutto_cent = 11900;
  e.steuersatz = 19;
  e.steuer_cent = 1898;  // 2 cents off: fine
  EXPECT_TRUE(plausibility_findings(e, "2026-03-10").empty());
  e.steuer_cent = 1897;
  ASSERT_EQ(plausibility_findings(e, "2026-03-10").size(), 1u);
  EXPECT_EQ(plausibility_findings(e, "2026-03-10")[0],
            "Bei 19 % Umsatzsteuer müssten in 119.00 brutto etwa 19.00 Steuer stecken — gelesen wurden 18.97. Bitte "
            "mit dem Beleg vergleichen.");
  Extraction d;
  d.datum = "2026-03-11";
  EXPECT_NE(plausibility_findings(d, "2026-03-10").at(0).find("in der Zukunft"), std::string::npos);
  d.datum = "2016-03-09";
  EXPECT_NE(plausibility_findings(d, "2026-03-10").at(0).find("mehr als zehn Jahre"), std::string::npos);
  d.datum = "2016-03-10";
  EXPECT_TRUE(plausibility_findings(d, "2026-03-10").empty());
}

}  // namespace
}  // namespace velkor::books::receipts
