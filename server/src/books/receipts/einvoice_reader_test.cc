/*
 * Exercises the reader end to end on generated XML. CiiSpec holds the variable parts of a CII
 * invoice, and cii() splices them into a fixed template. group() builds one tax-group block,
 * read_ok() reads and records a failure on error, and has_finding() looks for a substring among
 * the findings. Tests vary one field of an otherwise consistent invoice and check the record, the
 * extraction, the tax category or the expected finding. They also cover a UBL credit note,
 * namespace prefixes, encodings, refusals and the choice among embedded files.
 */
#include "books/receipts/einvoice_reader.h"

#include <gtest/gtest.h>

#include "books/receipts/receipt_json.h"

namespace velkor::books::receipts {
namespace {

struct CiiSpec {
  std::string type = "380";
  std::string currency = "EUR";
  std::string net = "100.00", tax = "19.00", gross = "119.00", prepaid = "0.00", due = "119.00";
  std::string groups = R"(<ram:ApplicableTradeTax><ram:CalculatedAmount>19.00</ram:CalculatedAmount>
      <ram:TypeCode>VAT</ram:TypeCode><ram:BasisAmount>100.00</ram:BasisAmount>
      <ram:CategoryCode>S</ram:CategoryCode><ram:RateApplicablePercent>19</ram:RateApplicablePercent>
      </ram:ApplicableTradeTax>)";
  // The net price 0.3333 has more than two decimals, so the reader keeps it as einzelpreis_exakt
  // next to the rounded 33 cents.
  std::string lines = R"(<ram:IncludedSupplyChainTradeLineItem>
      <ram:AssociatedDocumentLineDocument><ram:LineID>1</ram:LineID></ram:AssociatedDocumentLineDocument>
      <ram:SpecifiedTradeProduct><ram:Name>Beratung</ram:Name></ram:SpecifiedTradeProduct>
      <ram:SpecifiedLineTradeAgreement><ram:NetPriceProductTradePrice><ram:ChargeAmount>0.3333</ram:ChargeAmount>
        <ram:BasisQuantity unitCode="C62">1</ram:BasisQuantity></ram:NetPriceProductTradePrice></ram:SpecifiedLineTradeAgreement>
      <ram:SpecifiedLineTradeDelivery><ram:BilledQuantity unitCode="HUR">300</ram:BilledQuantity></ram:SpecifiedLineTradeDelivery>
      <ram:SpecifiedLineTradeSettlement><ram:ApplicableTradeTax><ram:CategoryCode>S</ram:CategoryCode>
        <ram:RateApplicablePercent>19</ram:RateApplicablePercent></ram:ApplicableTradeTax>
        <ram:SpecifiedTradeSettlementLineMonetarySummation><ram:LineTotalAmount>100.00</ram:LineTotalAmount>
        </ram:SpecifiedTradeSettlementLineMonetarySummation></ram:SpecifiedLineTradeSettlement>
    </ram:IncludedSupplyChainTradeLineItem>)";
  // Scheme "VA" gives the seller a VAT id; tests swap in "FC" or drop the registration entirely.
  std::string seller_ids =
      R"(<ram:SpecifiedTaxRegistration><ram:ID schemeID="VA">DE123456789</ram:ID></ram:SpecifiedTaxRegistration>)";
  std::string buyer_vat = "DE987654321";
  std::string iban = "DE89370400440532013000";
  // Written as format 102, YYYYMMDD; the record expects it back as "2026-03-15".
  std::string date = "20260315";
};

// The template fixes number RE-2026-0042, delivery date 20260310, due date 20260414, seller Muster
// GmbH in DE and buyer Kunde AG. `net` fills both LineTotalAmount and TaxBasisTotalAmount, while
// the line items come only from `lines`.
std::string cii(const CiiSpec& s) {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<rsm:CrossIndustryInvoice xmlns:rsm="urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100"
  xmlns:ram="urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100"
  xmlns:udt="urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100">
 <rsm:ExchangedDocumentContext><ram:GuidelineSpecifiedDocumentContextParameter><ram:ID>urn:cen.eu:en16931:2017</ram:ID>
 </ram:GuidelineSpecifiedDocumentContextParameter></rsm:ExchangedDocumentContext>
 <rsm:ExchangedDocument><ram:ID>RE-2026-0042</ram:ID><ram:TypeCode>)" +
         s.type + R"(</ram:TypeCode>
  <ram:IssueDateTime><udt:DateTimeString format="102">)" +
         s.date + R"(</udt:DateTimeString></ram:IssueDateTime></rsm:ExchangedDocument>
 <rsm:SupplyChainTradeTransaction>)" +
         s.lines + R"(
  <ram:ApplicableHeaderTradeAgreement>
   <ram:SellerTradeParty><ram:Name>Muster GmbH</ram:Name>
    <ram:PostalTradeAddress><ram:PostcodeCode>10115</ram:PostcodeCode><ram:LineOne>Hauptstr. 1</ram:LineOne>
     <ram:CityName>Berlin</ram:CityName><ram:CountryID>DE</ram:CountryID></ram:PostalTradeAddress>)" +
         s.seller_ids + R"(</ram:SellerTradeParty>
   <ram:BuyerTradeParty><ram:Name>Kunde AG</ram:Name>
    <ram:SpecifiedTaxRegistration><ram:ID schemeID="VA">)" +
         s.buyer_vat + R"(</ram:ID></ram:SpecifiedTaxRegistration></ram:BuyerTradeParty>
  </ram:ApplicableHeaderTradeAgreement>
  <ram:ApplicableHeaderTradeDelivery><ram:ActualDeliverySupplyChainEvent><ram:OccurrenceDateTime>
   <udt:DateTimeString format="102">20260310</udt:DateTimeString></ram:OccurrenceDateTime></ram:ActualDeliverySupplyChainEvent>
  </ram:ApplicableHeaderTradeDelivery>
  <ram:ApplicableHeaderTradeSettlement><ram:PaymentReference>RE-2026-0042</ram:PaymentReference>
   <ram:InvoiceCurrencyCode>)" +
         s.currency + R"(</ram:InvoiceCurrencyCode>
   <ram:SpecifiedTradeSettlementPaymentMeans><ram:TypeCode>58</ram:TypeCode>
    <ram:PayeePartyCreditorFinancialAccount><ram:IBANID>)" +
         s.iban +
         R"(</ram:IBANID></ram:PayeePartyCreditorFinancialAccount></ram:SpecifiedTradeSettlementPaymentMeans>)" +
         s.groups + R"(
   <ram:SpecifiedTradePaymentTerms><ram:DueDateDateTime><udt:DateTimeString format="102">20260414</udt:DateTimeString>
   </ram:DueDateDateTime></ram:SpecifiedTradePaymentTerms>
   <ram:SpecifiedTradeSettlementHeaderMonetarySummation>
    <ram:LineTotalAmount>)" +
         s.net + R"(</ram:LineTotalAmount><ram:TaxBasisTotalAmount>)" + s.net +
         R"(</ram:TaxBasisTotalAmount>
    <ram:TaxTotalAmount currencyID=")" +
         s.currency + R"(">)" + s.tax + R"(</ram:TaxTotalAmount><ram:GrandTotalAmount>)" + s.gross +
         R"(</ram:GrandTotalAmount>
    <ram:TotalPrepaidAmount>)" +
         s.prepaid + R"(</ram:TotalPrepaidAmount><ram:DuePayableAmount>)" + s.due + R"(</ram:DuePayableAmount>
   </ram:SpecifiedTradeSettlementHeaderMonetarySummation>
  </ram:ApplicableHeaderTradeSettlement>
 </rsm:SupplyChainTradeTransaction>
</rsm:CrossIndustryInvoice>)";
}

// An empty rate leaves out RateApplicablePercent. Unlike the default group, no TypeCode element is
// written.
std::string group(const std::string& cat, const std::string& rate, const std::string& net, const std::string& tax) {
  return "<ram:ApplicableTradeTax><ram:CalculatedAmount>" + tax + "</ram:CalculatedAmount><ram:BasisAmount>" + net +
         "</ram:BasisAmount><ram:CategoryCode>" + cat + "</ram:CategoryCode>" +
         (rate.empty() ? "" : "<ram:RateApplicablePercent>" + rate + "</ram:RateApplicablePercent>") +
         "</ram:ApplicableTradeTax>";
}

// On an error it records the failure with the message and returns an empty reading, so later
// expectations in the test still run.
EInvoiceReading read_ok(const std::string& xml, const AreaFacts& area = {}) {
  auto r = read_einvoice_xml(xml, area);
  EXPECT_TRUE(r) << (r ? "" : r.error().message);
  return r ? *r : EInvoiceReading{};
}

// A substring match, so callers pass a distinctive fragment rather than the whole message.
bool has_finding(const EInvoiceReading& r, const std::string& part) {
  for (const auto& f : r.auffaelligkeiten)
    if (f.find(part) != std::string::npos) return true;
  return false;
}

TEST(EInvoiceReader, ReadsACiiInvoiceIntoRecordAndExtraction) {
  const auto r = read_ok(cii(CiiSpec{}));
  const auto& inv = r.rechnung;
  EXPECT_EQ(inv.format, "cii");
  EXPECT_EQ(inv.nummer, "RE-2026-0042");
  EXPECT_EQ(inv.datum, "2026-03-15");
  EXPECT_EQ(inv.leistungsdatum, "2026-03-10");
  EXPECT_EQ(inv.faellig_am, "2026-04-14");
  EXPECT_EQ(inv.verkaeufer.ust_id, "DE123456789");
  EXPECT_EQ(inv.verkaeufer.land, "DE");
  ASSERT_EQ(inv.positionen.size(), 1u);
  EXPECT_EQ(inv.positionen[0].einzelpreis_cent, 33);
  EXPECT_EQ(inv.positionen[0].einzelpreis_exakt, "0.3333");
  EXPECT_EQ(inv.positionen[0].einheit, "HUR");
  // front() is evaluated only when the expectation fails, which means the list is non-empty.
  EXPECT_TRUE(r.auffaelligkeiten.empty()) << r.auffaelligkeiten.front();
  EXPECT_EQ(r.steuerkategorie, "standard");
  // The stored date is the delivery date; the form's invoice date comes from BT-2.
  EXPECT_EQ(r.extraktion.datum, "2026-03-10");
  EXPECT_EQ(r.extraktion.rechnungsdatum, "2026-03-15");
  EXPECT_EQ(r.extraktion.brutto_cent, 11900);
  EXPECT_EQ(r.extraktion.steuersatz, 19.0);
  EXPECT_EQ(r.extraktion.quelle, "erechnung");
  // The JSON nests the invoice record under "erechnung". The expected null for kategorie_vorschlag
  // matches extraction_of, which never sets it.
  const Json j = extraction_json(r.extraktion, &r.rechnung);
  EXPECT_EQ(j["konfidenz"], 1.0);
  EXPECT_EQ(j["erechnung"]["steuergruppen"][0]["nettoCent"], 10000);
  EXPECT_TRUE(j["kategorie_vorschlag"].is_null());
}

TEST(EInvoiceReader, SumFindingsAllowOneCent) {
  const struct {
    std::string gross;
    bool finding;
  } cases[] = {{"119.00", false}, {"119.01", false}, {"118.99", false}, {"119.02", true}, {"118.98", true}};
  for (const auto& c : cases) {
    CiiSpec s;
    // The due amount moves with the gross so that only the sum check can fire.
    s.gross = s.due = c.gross;
    const auto r = read_ok(cii(s));
    EXPECT_EQ(has_finding(r, "Die Summen gehen nicht auf"), c.finding) << c.gross;
  }
  CiiSpec s;
  s.gross = s.due = "119.05";
  // With 119.05 the deviation 0.05 appears in the message, and this is the only finding.
  EXPECT_EQ(read_ok(cii(s)).auffaelligkeiten.front(),
            "Die Summen gehen nicht auf: netto 100.00 + Steuer 19.00 ergibt nicht brutto 119.05 (Abweichung 0.05).");
}

TEST(EInvoiceReader, FindingsOfTheDocument) {
  CiiSpec lines_off;
  lines_off.lines = std::string(lines_off.lines);
  // Header net, tax and group drop to 90.00 and 17.10 (19 % of 90.00) so they agree with each
  // other. The line still totals 100.00, so only the line-sum finding should name 100.00.
  lines_off.net = "90.00";
  lines_off.tax = "17.10";
  lines_off.gross = lines_off.due = "107.10";
  lines_off.groups = group("S", "19", "90.00", "17.10");
  EXPECT_TRUE(has_finding(read_ok(cii(lines_off)), "Die Positionen ergeben mit Zu- und Abschlägen netto 100.00"));

  CiiSpec due_off;
  // With nothing prepaid, a due amount of 100.00 against gross 119.00 is reported.
  due_off.due = "100.00";
  EXPECT_TRUE(has_finding(read_ok(cii(due_off)), "Der Zahlbetrag 100.00 passt nicht"));

  CiiSpec groups_off;
  // The group's 18.00 disagrees with the header tax of 19.00.
  groups_off.groups = group("S", "19", "100.00", "18.00");
  EXPECT_TRUE(has_finding(read_ok(cii(groups_off)),
                          "Die Steuerbeträge der einzelnen Sätze ergeben zusammen 18.00, ausgewiesen sind 19.00."));

  CiiSpec no_ids;
  // A tax number under scheme "FC" is stored as steuernummer and is enough to avoid the
  // missing-identifier finding; removing all registrations triggers it.
  no_ids.seller_ids =
      R"(<ram:SpecifiedTaxRegistration><ram:ID schemeID="FC">201/113/40209</ram:ID></ram:SpecifiedTaxRegistration>)";
  const auto fc = read_ok(cii(no_ids));
  EXPECT_EQ(fc.rechnung.verkaeufer.steuernummer, "201/113/40209");
  EXPECT_FALSE(has_finding(fc, "Weder USt-IdNr."));
  no_ids.seller_ids = "";
  EXPECT_TRUE(has_finding(read_ok(cii(no_ids)), "Weder USt-IdNr. noch Steuernummer"));

  CiiSpec bad_iban;
  // Only the last digit differs from the default IBAN, which the reader accepts; this one must be
  // reported.
  bad_iban.iban = "DE89370400440532013001";
  EXPECT_TRUE(has_finding(read_ok(cii(bad_iban)), "Die IBAN DE89370400440532013001 aus dem XML ist nicht gültig"));

  CiiSpec bad_date;
  // Month 13 is rejected, so the record has no invoice date and a finding says so.
  bad_date.date = "20261340";
  const auto nd = read_ok(cii(bad_date));
  EXPECT_FALSE(nd.rechnung.datum);
  EXPECT_TRUE(has_finding(nd, "Kein Rechnungsdatum im XML."));
}

TEST(EInvoiceReader, FindingsAgainstTheArea) {
  CiiSpec s;
  // The own VAT id written with a space and dots still matches the buyer's DE987654321, so no
  // addressing finding is expected; a different id yields the full message with buyer name and
  // both ids.
  AreaFacts area{"DE 987.654.321", {}};
  EXPECT_FALSE(has_finding(read_ok(cii(s), area), "adressiert"));
  area.own_vat_id = "DE111111111";
  EXPECT_TRUE(has_finding(read_ok(cii(s), area),
                          "Diese Rechnung ist an Kunde AG (USt-IdNr. DE987654321) adressiert, nicht an diesen Bereich "
                          "(DE111111111)."));

  CiiSpec usd;
  usd.currency = "USD";
  EXPECT_TRUE(has_finding(read_ok(cii(usd)), "Die Rechnung lautet auf USD, gebucht wird in Euro."));

  CiiSpec paid;
  paid.prepaid = "50.00";
  // 119.00 gross minus 50.00 prepaid leaves 69.00 due, so the only complaint is the note on the
  // partial payment.
  paid.due = "69.00";
  EXPECT_TRUE(has_finding(read_ok(cii(paid)), "Auf die Rechnung wurden bereits 50.00 € gezahlt; offen sind 69.00 €."));

  CiiSpec two;
  two.lines = "";
  // No lines and two groups. The header net 150.00 is 100.00 + 50.00 and the tax 22.50 is 19.00 +
  // 3.50. The extraction takes 19 %, the rate of the group with the larger net.
  two.net = "150.00";
  two.tax = "22.50";
  two.gross = two.due = "172.50";
  two.groups = group("S", "19", "100.00", "19.00") + group("S", "7", "50.00", "3.50");
  const auto r = read_ok(cii(two));
  EXPECT_TRUE(has_finding(r, "mehrere Steuersätze: 19 % (netto 100.00 €), 7 % (netto 50.00 €)."));
  EXPECT_EQ(r.extraktion.steuersatz, 19.0);
}

TEST(EInvoiceReader, CreditNotesAndCorrections) {
  const struct {
    std::string code;
    const char* art;
  } cases[] = {{"381", "eine Gutschrift"},
               {"261", "eine Gutschrift"},
               {"396", "eine Gutschrift"},
               {"384", "eine Korrekturrechnung"},
               {"380", nullptr}};
  for (const auto& c : cases) {
    CiiSpec s;
    s.type = c.code;
    const auto r = read_ok(cii(s));
    EXPECT_EQ(has_finding(r, "Das Dokument ist"), c.art != nullptr) << c.code;
    if (c.art) {
      EXPECT_TRUE(has_finding(r, std::string("ist ") + c.art + " (Typcode " + c.code + ")")) << c.code;
    }
  }
}

TEST(EInvoiceReader, TaxCategoryFromTheDominantGroup) {
  const struct {
    std::string groups;
    const char* category;
  } cases[] = {
      {group("AE", "0", "100.00", "0.00"), "reverse_charge"},
      {group("K", "0", "100.00", "0.00"), "intra_community_acquisition"},
      {group("Z", "0", "100.00", "0.00"), "zero"},
      {group("E", "0", "100.00", "0.00"), "exempt"},
      {group("G", "0", "100.00", "0.00"), "exempt"},
      {group("S", "7", "100.00", "7.00"), "reduced"},
      {group("S", "0", "100.00", "0.00"), "exempt"},
      {group("S", "7", "-30.00", "-2.10") + group("S", "19", "20.00", "3.80"), "reduced"},
      {"", "standard"},
  };
  for (const auto& c : cases) {
    CiiSpec s;
    s.groups = c.groups;
    EXPECT_EQ(read_ok(cii(s)).steuerkategorie, c.category) << c.groups;
  }
}

TEST(EInvoiceReader, UnusualRateUsesTheRatesOnTheInvoiceDate) {
  // Spans with their validity dates. An empty end date means the rate is still in force, so the
  // rates that apply depend on the invoice date.
  const std::vector<RateSpan> rates{{"standard", 19, "2007-01-01", "2020-06-30"},
                                    {"standard", 16, "2020-07-01", "2020-12-31"},
                                    {"reduced", 5, "2020-07-01", "2020-12-31"},
                                    {"standard", 19, "2021-01-01", ""},
                                    {"reduced", 7, "2021-01-01", ""},
                                    {"zero", 0, "2007-01-01", ""}};
  CiiSpec s;
  s.groups = group("S", "16", "100.00", "16.00");
  s.tax = "16.00";
  s.gross = s.due = "116.00";
  // 16 % was in force on 2020-10-15, so no finding. Dated 2026, the finding lists only the rates
  // then in force: 0, 7 and 19.
  s.date = "20201015";
  EXPECT_FALSE(has_finding(read_ok(cii(s), {"", rates}), "keiner der deutschen Sätze"));
  s.date = "20260315";
  EXPECT_TRUE(
      has_finding(read_ok(cii(s), {"", rates}), "Der Steuersatz 16 % ist keiner der deutschen Sätze (0, 7, 19)."));
  s.groups = group("S", "5", "100.00", "5.00");
  s.tax = "5.00";
  s.gross = s.due = "105.00";
  // 5 % falls inside the reduced span of 2020, so the category is "reduced".
  s.date = "20201015";
  EXPECT_EQ(read_ok(cii(s), {"", rates}).steuerkategorie, "reduced");
}

TEST(EInvoiceReader, SubLinesStayOutsideTheSums) {
  CiiSpec s;
  // A line with a ParentLineID goes to nebenzeilen as "unterposition". Its 60.00 must not enter
  // the line sum, which would otherwise be 160.00 against net 100.00.
  s.lines += R"(<ram:IncludedSupplyChainTradeLineItem><ram:AssociatedDocumentLineDocument><ram:LineID>1.1</ram:LineID>
    <ram:ParentLineID>1</ram:ParentLineID></ram:AssociatedDocumentLineDocument>
    <ram:SpecifiedTradeProduct><ram:Name>Teil</ram:Name></ram:SpecifiedTradeProduct>
    <ram:SpecifiedLineTradeSettlement><ram:SpecifiedTradeSettlementLineMonetarySummation>
    <ram:LineTotalAmount>60.00</ram:LineTotalAmount></ram:SpecifiedTradeSettlementLineMonetarySummation>
    </ram:SpecifiedLineTradeSettlement></ram:IncludedSupplyChainTradeLineItem>)";
  const auto r = read_ok(cii(s));
  EXPECT_EQ(r.rechnung.positionen.size(), 1u);
  ASSERT_EQ(r.rechnung.nebenzeilen.size(), 1u);
  EXPECT_EQ(r.rechnung.nebenzeilen[0].art, "unterposition");
  EXPECT_FALSE(has_finding(r, "Die Positionen ergeben"));
}

// A credit note in the UBL syntax with two TaxTotal blocks. The first is in the tax currency GBP
// and must be skipped for the EUR one. The supplier also carries an "FC" tax scheme, which
// supplies steuernummer.
const char* kUblCreditNote = R"(<?xml version="1.0" encoding="UTF-8"?>
<CreditNote xmlns="urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2"
 xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2"
 xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2">
 <cbc:CustomizationID>urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0</cbc:CustomizationID>
 <cbc:ID>GS-7</cbc:ID><cbc:IssueDate>2026-03-15</cbc:IssueDate><cbc:CreditNoteTypeCode>381</cbc:CreditNoteTypeCode>
 <cbc:DocumentCurrencyCode>EUR</cbc:DocumentCurrencyCode><cbc:TaxCurrencyCode>GBP</cbc:TaxCurrencyCode>
 <cac:AccountingSupplierParty><cac:Party><cac:PartyName><cbc:Name>Lieferant KG</cbc:Name></cac:PartyName>
  <cac:PartyTaxScheme><cbc:CompanyID>DE123456789</cbc:CompanyID><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:PartyTaxScheme>
  <cac:PartyTaxScheme><cbc:CompanyID>201/113/40209</cbc:CompanyID><cac:TaxScheme><cbc:ID>FC</cbc:ID></cac:TaxScheme></cac:PartyTaxScheme>
 </cac:Party></cac:AccountingSupplierParty>
 <cac:PaymentMeans><cbc:PaymentMeansCode>58</cbc:PaymentMeansCode><cbc:PaymentDueDate>2026-04-01</cbc:PaymentDueDate></cac:PaymentMeans>
 <cac:TaxTotal><cbc:TaxAmount currencyID="GBP">16.50</cbc:TaxAmount></cac:TaxTotal>
 <cac:TaxTotal><cbc:TaxAmount currencyID="EUR">19.00</cbc:TaxAmount>
  <cac:TaxSubtotal><cbc:TaxableAmount currencyID="EUR">100.00</cbc:TaxableAmount><cbc:TaxAmount currencyID="EUR">19.00</cbc:TaxAmount>
   <cac:TaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>19</cbc:Percent><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:TaxCategory>
  </cac:TaxSubtotal></cac:TaxTotal>
 <cac:LegalMonetaryTotal><cbc:LineExtensionAmount currencyID="EUR">100.00</cbc:LineExtensionAmount>
  <cbc:TaxExclusiveAmount currencyID="EUR">100.00</cbc:TaxExclusiveAmount>
  <cbc:TaxInclusiveAmount currencyID="EUR">119.00</cbc:TaxInclusiveAmount>
  <cbc:PayableAmount currencyID="EUR">119.00</cbc:PayableAmount></cac:LegalMonetaryTotal>
 <cac:CreditNoteLine><cbc:ID>1</cbc:ID><cbc:CreditedQuantity unitCode="C62">2</cbc:CreditedQuantity>
  <cbc:LineExtensionAmount currencyID="EUR">100.00</cbc:LineExtensionAmount>
  <cac:Item><cbc:Name>Rücksendung</cbc:Name><cac:ClassifiedTaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>19</cbc:Percent>
  </cac:ClassifiedTaxCategory></cac:Item><cac:Price><cbc:PriceAmount currencyID="EUR">50.00</cbc:PriceAmount></cac:Price>
 </cac:CreditNoteLine>
</CreditNote>)";

TEST(EInvoiceReader, UblCreditNoteWithATaxCurrencyTotalFirst) {
  const auto r = read_ok(kUblCreditNote);
  EXPECT_EQ(r.rechnung.format, "ubl");
  EXPECT_EQ(r.rechnung.steuer_cent, 1900);  // not the GBP total
  EXPECT_EQ(r.extraktion.brutto_cent, 11900);
  EXPECT_EQ(r.rechnung.faellig_am, "2026-04-01");
  EXPECT_EQ(r.rechnung.verkaeufer.steuernummer, "201/113/40209");
  ASSERT_EQ(r.rechnung.positionen.size(), 1u);
  // CreditedQuantity takes the place of the invoice line's quantity here.
  EXPECT_EQ(r.rechnung.positionen[0].menge, 2.0);
  EXPECT_TRUE(has_finding(r, "Das Dokument ist eine Gutschrift (Typcode 381)"));
  EXPECT_FALSE(has_finding(r, "gehen nicht auf"));
}

TEST(EInvoiceReader, AnyPrefixAndAnyEncoding) {
  std::string unprefixed = kUblCreditNote;
  for (const char* p : {"cac:", "cbc:"}) {
    // Erases every "cac:" and "cbc:" (four characters each), so the elements fall into the
    // CreditNote default namespace. The "xmlns:cac=" declarations have no colon after the prefix
    // and stay. The reading must be unchanged.
    for (size_t at; (at = unprefixed.find(p)) != std::string::npos;) unprefixed.erase(at, 4);
  }
  EXPECT_EQ(read_ok(unprefixed).rechnung.steuer_cent, 1900);

  // The same invoice in UTF-16 little endian with a byte-order mark.
  std::string utf16 = "\xFF\xFE";
  std::string source = cii(CiiSpec{});
  source.replace(source.find("UTF-8"), 5, "UTF-16");
  // Interleaving zero bytes gives UTF-16LE only because the template is pure ASCII. The
  // declaration was changed to match, and recognise_syntax drops the zero bytes when detecting.
  for (unsigned char c : source) {
    utf16.push_back(static_cast<char>(c));
    utf16.push_back('\0');
  }
  EXPECT_EQ(read_ok(utf16).rechnung.nummer, "RE-2026-0042");

  std::string latin1 = cii(CiiSpec{});
  latin1.replace(latin1.find("UTF-8"), 5, "ISO-8859-1");
  // The single non-ASCII byte must come back as UTF-8 in the seller name, showing that the
  // declared encoding is honoured.
  latin1.replace(latin1.find("Muster GmbH"), 11, "M\xFCller GmbH");
  EXPECT_EQ(read_ok(latin1).rechnung.verkaeufer.name, "Müller GmbH");
}

TEST(EInvoiceReader, RefusalsCarryThePersonsText) {
  // No CII or UBL marker, so the refusal comes from detection without parsing.
  auto none = read_einvoice_xml("<?xml version=\"1.0\"?><order><id>1</id></order>", {});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message,
            "Das ist keine E-Rechnung nach EN 16931 — weder CrossIndustryInvoice (ZUGFeRD/Factur-X) noch UBL "
            "(XRechnung).");
  // Passes detection through the regex but has mismatched tags, so the message starts with the XML
  // error prefix.
  auto broken = read_einvoice_xml("<Invoice><ID>1</Invoice>", {});
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().message.rfind("Die Datei ist kein gültiges XML: ", 0), 0u);
  // A declared entity is never expanded.
  auto entity = read_einvoice_xml(
      "<?xml version=\"1.0\"?><!DOCTYPE Invoice [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
      "<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\"><ID>&x;</ID></Invoice>",
      {});
  // The parse may fail or succeed. If it succeeds, the number must not contain text from the file
  // the entity refers to.
  if (entity) {
    EXPECT_EQ(entity->rechnung.nummer.value_or("").find("root"), std::string::npos);
  }

  EXPECT_TRUE(check_receipt_size(kMaxReceiptBytes, true));
  // 9 MiB is above the limit and comes out as "9,0 MB" in the PDF wording; the XML wording below
  // says an e-invoice is only a few kilobytes.
  auto big = check_receipt_size(9 * 1024 * 1024, true);
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().message,
            "Die Datei ist 9,0 MB groß und damit zu groß zum Einlesen. Bitte die Werte von Hand eintragen — der Beleg "
            "ist gespeichert.");
  EXPECT_NE(check_receipt_size(9 * 1024 * 1024, false).error().message.find("wenige Kilobyte"), std::string::npos);
}

TEST(EInvoiceReader, ChoosesTheInvoiceAmongEmbeddedFiles) {
  CiiSpec other;
  other.type = "384";
  // Both files are recognised invoices. The correction (384) comes first, but the well-known name
  // wins, so no correction finding is expected. The relationship field plays no part in the
  // choice.
  const std::vector<EmbeddedFile> two{{"invoice.xml", cii(other), ""}, {"factur-x.xml", cii(CiiSpec{}), "Alternative"}};
  const auto r = read_embedded_einvoice(two, {});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->anhang, "factur-x.xml");
  EXPECT_FALSE(has_finding(*r, "Korrekturrechnung"));

  // A root of "notes" with no markers is dropped, leaving no candidate and the shared
  // no-embedded-invoice text.
  const std::vector<EmbeddedFile> stray{{"notes.xml", "<?xml version=\"1.0\"?><notes/>", ""}};
  auto none = read_embedded_einvoice(stray, {});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message, kNoEmbeddedInvoice);
}

}  // namespace
}  // namespace velkor::books::receipts
