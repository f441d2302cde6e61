/*
 * Checks the e-invoice code tables, amount formatting and the CII XML that cii_invoice_xml builds,
 * mostly against the shared sample documents. A test fetches a sample by name with sample(),
 * changes fields where needed, then renders and parses it with parse(). It reads single values by
 * XPath with at(), which yields empty text when nothing matches. One test also runs the samples
 * through the readiness check, so the XML assertions apply to documents that finalisation would
 * accept.
 */
#include "sales/pdf/cii_invoice.h"

#include <gtest/gtest.h>

#include <map>
#include <pugixml.hpp>

#include "sales/documents/engine/number_text.h"
#include "sales/documents/engine/readiness.h"
#include "sales/pdf/testing/sample_documents.h"

namespace velkor::sales::pdf {
namespace {

using documents::engine::parse_number_text;

// Units are trimmed and case-folded ("Stück " and "STÜCK" both give H87), and abbreviations map
// too. Empty text falls back to C62, and so does any unknown word, including one that only starts
// with a known unit ("Stückchen").
TEST(CiiCodes, UnitCodes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Std", "HUR"},     {"Stück ", "H87"}, {"STÜCK", "H87"},    {"stk.", "H87"}, {"Stunden", "HUR"},
      {"Pauschal", "LS"}, {"Tage", "DAY"},   {"l", "LTR"},        {"m²", "MTK"},   {"qm", "MTK"},
      {"Paket", "C62"},   {"", "C62"},       {"Stückchen", "C62"}};
  for (const auto& [unit, code] : cases) EXPECT_EQ(unit_code(unit), code) << "„" << unit << "“";
}

// Names and two-letter codes match after trimming and case-folding. Empty input gives DE, while an
// unknown name or an unknown code ("XX") gives empty text, so callers must supply their own
// fallback.
TEST(CiiCodes, CountryCodes) {
  const std::vector<std::pair<std::string, std::string>> cases = {{"", "DE"},
                                                                  {"Deutschland", "DE"},
                                                                  {"de", "DE"},
                                                                  {" DE ", "DE"},
                                                                  {"  Österreich ", "AT"},
                                                                  {"ÖSTERREICH", "AT"},
                                                                  {"at", "AT"},
                                                                  {"Schweiz", "CH"},
                                                                  {"Frankreich", "FR"},
                                                                  {"Niederlande", "NL"},
                                                                  {"Italien", "IT"},
                                                                  {"Spanien", "ES"},
                                                                  {"Polen", "PL"},
                                                                  {"Belgien", "BE"},
                                                                  {"Luxemburg", "LU"},
                                                                  {"Dänemark", "DK"},
                                                                  {"Schweden", "SE"},
                                                                  {"Großbritannien", "GB"},
                                                                  {"Tschechien", "CZ"},
                                                                  {"Griechenland", "GR"},
                                                                  {"Narnia", ""},
                                                                  {"XX", ""}};
  for (const auto& [country, code] : cases) EXPECT_EQ(country_code(country), code) << "„" << country << "“";
}

// The sign comes first even when the euro part is zero (-5 gives "-0.05"), and the cents always
// take two digits (5 gives "0.05").
TEST(CiiCodes, AmountText) {
  const std::vector<std::pair<int64_t, std::string>> cases = {{-1050, "-10.50"}, {0, "0.00"},         {5, "0.05"},
                                                              {-5, "-0.05"},     {123456, "1234.56"}, {100, "1.00"}};
  for (const auto& [cents, text] : cases) EXPECT_EQ(amount_text(Cents(cents)), text) << cents;
}

// Returns a copy, so callers may edit it freely. An unknown name records a failure but still
// returns a default document, so the calling test keeps going and fails on its own checks.
PrintDocument sample(const std::string& name) {
  for (auto& [n, doc] : testing::sample_documents())
    if (n == name) return doc;
  ADD_FAILURE() << "no sample " << name;
  return {};
}

// Each non-tax kind must fail with P0001 and its own name quoted in the message.
TEST(CiiInvoice, RefusesNonTaxKindsAndDocumentsWithoutNumber) {
  PrintDocument doc = sample("rechnung");
  for (const std::string kind : {"quote", "delivery_note", "order_confirmation", "werkvertrag"}) {
    doc.document.doc_type = kind;
    auto xml = cii_invoice_xml(doc, CiiProfile::kEn16931);
    ASSERT_FALSE(xml.ok()) << kind;
    EXPECT_EQ(xml.error().code, "P0001");
    EXPECT_EQ(xml.error().message, "Belegart „" + kind +
                                       "\" ist kein Steuerdokument und darf nicht als E-Rechnung erzeugt werden. "
                                       "Zulässig: invoice, credit_note, cancellation.");
  }
  doc.document.doc_type = "invoice";
  // A number made only of spaces counts as no number, just like a missing one. This case is
  // checked under the XRechnung profile.
  for (std::optional<std::string> number : {std::optional<std::string>(), std::optional<std::string>("  ")}) {
    doc.document.number = number;
    auto xml = cii_invoice_xml(doc, CiiProfile::kXRechnung);
    ASSERT_FALSE(xml.ok());
    EXPECT_EQ(xml.error().message,
              "Die E-Rechnung entsteht erst beim Finalisieren — dieser Beleg hat noch keine Nummer.");
  }
}

// The samples are the fixture of the PDF tests as well: each must be a document the
// readiness check lets through.
TEST(CiiSamples, AreReadyForFinalisation) {
  for (const auto& [name, doc] : testing::sample_documents()) {
    auto r = documents::engine::check_invoice_ready(doc.document, doc.items, doc.issuer, doc.recipient,
                                                    testing::sample_company(doc));
    EXPECT_TRUE(r.ready) << name << ": " << (r.problems.empty() ? "" : r.problems.front());
  }
}

// The raw text is kept beside the parsed tree, because some tests search the serialised output
// directly, for escapes and stripped control characters.
struct Parsed {
  std::string text;
  pugi::xml_document xml;
};

// On failure the test is marked failed and an empty Parsed comes back. Later queries then yield
// empty strings rather than dereferencing a missing result.
std::unique_ptr<Parsed> parse(const PrintDocument& doc, CiiProfile profile = CiiProfile::kEn16931) {
  auto out = std::make_unique<Parsed>();
  auto xml = cii_invoice_xml(doc, profile);
  EXPECT_TRUE(xml.ok()) << (xml.ok() ? "" : xml.error().message);
  if (!xml.ok()) return out;
  out->text = *xml;
  EXPECT_TRUE(out->xml.load_string(out->text.c_str()));
  return out;
}

// When nothing matches, select_node gives an empty node whose text is "". A missing element
// therefore compares like an empty one.
std::string at(const pugi::xml_node& root, const char* xpath) {
  return root.select_node(xpath).node().text().as_string();
}

// Each of the three tax-document samples must carry its own document type code.
TEST(CiiInvoice, TypeCodePerKind) {
  const std::map<std::string, std::string> cases = {{"rechnung", "380"}, {"gutschrift", "381"}, {"storno", "384"}};
  for (const auto& [name, code] : cases)
    EXPECT_EQ(at(parse(sample(name))->xml, "//rsm:ExchangedDocument/ram:TypeCode"), code) << name;
}

// Net prices are never negative, and quantity × net price gives the line total to the
// cent on every line of every sample (discounts and cancellations included).
TEST(CiiInvoice, LinesMultiplyOutWithNonNegativePrices) {
  for (const auto& [name, doc] : testing::sample_documents()) {
    auto p = parse(doc);
    for (const pugi::xpath_node& line : p->xml.select_nodes("//ram:IncludedSupplyChainTradeLineItem")) {
      // The second argument to parse_number_text is only a label. A missing element yields empty
      // text, which fails the ASSERT below instead of comparing garbage.
      auto price = parse_number_text(at(line.node(), ".//ram:NetPriceProductTradePrice/ram:ChargeAmount"), "p");
      auto quantity = parse_number_text(at(line.node(), ".//ram:BilledQuantity"), "q");
      auto total = parse_number_text(at(line.node(), ".//ram:LineTotalAmount"), "t");
      ASSERT_TRUE(price && quantity && total) << name;
      EXPECT_GE(price->sign(), 0) << name;
      // The product is rounded to two places before comparing, so a quantity with more decimals
      // still has to land on the written total. For example, 1.5 × 3.33 = 4.995 must appear as the
      // rounded line total.
      EXPECT_EQ(decimal::round_to(decimal::multiply(*quantity, *price), 2), *total)
          << name << " line " << at(line.node(), ".//ram:LineID");
    }
  }
}

// A cancellation keeps prices non-negative and carries the minus on the quantity. The storno
// sample has five lines, and each billed quantity must start with '-'. It must also reference the
// cancelled invoice by number and by date in CCYYMMDD form.
TEST(CiiInvoice, CancellationNegatesQuantitiesAndNamesTheCancelledInvoice) {
  auto p = parse(sample("storno"));
  auto quantities = p->xml.select_nodes("//ram:BilledQuantity");
  ASSERT_EQ(quantities.size(), 5u);
  for (const pugi::xpath_node& q : quantities) EXPECT_EQ(q.node().text().as_string()[0], '-');
  EXPECT_EQ(at(p->xml, "//ram:InvoiceReferencedDocument/ram:IssuerAssignedID"), "RE-2026-0043");
  EXPECT_EQ(at(p->xml, "//ram:InvoiceReferencedDocument/ram:FormattedIssueDateTime/qdt:DateTimeString"), "20260302");
  EXPECT_EQ(at(p->xml, "//ram:DuePayableAmount")[0], '-');
}

// The sample has two tax groups, which must collapse into a single E breakdown. Its basis is the
// whole net total, and its reason joins both group texts with "; ".
TEST(CiiInvoice, ExemptAndSmallBusinessGroupsFormOneBreakdown) {
  const PrintDocument doc = sample("kleinunternehmer");
  ASSERT_EQ(doc.document.tax_groups.size(), 2u);
  auto p = parse(doc);
  auto taxes = p->xml.select_nodes("//ram:ApplicableHeaderTradeSettlement/ram:ApplicableTradeTax");
  ASSERT_EQ(taxes.size(), 1u);
  const pugi::xml_node e = taxes.first().node();
  EXPECT_EQ(at(e, "ram:CategoryCode"), "E");
  EXPECT_EQ(at(e, "ram:BasisAmount"), amount_text(doc.document.total_net_cents));
  EXPECT_EQ(at(e, "ram:ExemptionReason"),
            "Steuerfreie Leistung gemäß § 4 UStG; Kleinunternehmer gemäß § 19 UStG — keine Umsatzsteuer");
  // Without a VAT id the seller is identified by its tax number.
  EXPECT_EQ(at(p->xml, "//ram:SellerTradeParty/ram:SpecifiedLegalOrganization/ram:ID"), "231/456/78901");
  // The tax number also appears as an FC-scheme registration, and no VA-scheme id may appear
  // anywhere under the seller.
  EXPECT_EQ(at(p->xml, "//ram:SellerTradeParty/ram:SpecifiedTaxRegistration/ram:ID[@schemeID='FC']"), "231/456/78901");
  EXPECT_TRUE(p->xml.select_node("//ram:SellerTradeParty//ram:ID[@schemeID='VA']").node().empty());
}

TEST(CiiInvoice, IntraCommunitySupplyNamesCountryAndDateOfSupply) {
  auto p = parse(sample("innergemeinschaftlich"));
  EXPECT_EQ(at(p->xml, "//ram:ShipToTradeParty/ram:PostalTradeAddress/ram:CountryID"), "AT");
  EXPECT_EQ(at(p->xml, "//ram:ActualDeliverySupplyChainEvent//udt:DateTimeString"), "20260302");
  EXPECT_EQ(at(p->xml, "//ram:BuyerTradeParty/ram:SpecifiedTaxRegistration/ram:ID"), "ATU12345678");

  // A country name without a known code takes the prefix of the buyer's VAT id.
  PrintDocument unknown = sample("innergemeinschaftlich");
  // This country name has no code, so the AT prefix of the buyer's VAT id must be used instead.
  unknown.recipient["address"]["country"] = "Republik Österreich";
  EXPECT_EQ(at(parse(unknown)->xml, "//ram:ShipToTradeParty/ram:PostalTradeAddress/ram:CountryID"), "AT");

  // Other documents without a delivery date keep the delivery element empty.
  PrintDocument plain = sample("rechnung");
  plain.document.delivery_date.reset();
  auto q = parse(plain);
  // The delivery element must still be present, but with no children.
  const pugi::xml_node delivery = q->xml.select_node("//ram:ApplicableHeaderTradeDelivery").node();
  ASSERT_FALSE(delivery.empty());
  EXPECT_TRUE(delivery.first_child().empty());
}

// Ampersand, angle brackets and quotes must survive escaping, as the raw text shows. The BEL and
// SOH control characters in the sample must not appear at all, because XML 1.0 forbids them.
TEST(CiiInvoice, HostileTextIsEscapedAndStripped) {
  auto p = parse(sample("sonderzeichen"));
  EXPECT_EQ(at(p->xml, "//ram:BuyerTradeParty/ram:Name"), "Müller & <Söhne> \"GmbH\"");
  EXPECT_EQ(at(p->xml, "//ram:SpecifiedTradeProduct/ram:Name"), "Reparatur <Ventil> & Dichtung \"A\"");
  EXPECT_NE(p->text.find("Müller &amp; &lt;Söhne&gt;"), std::string::npos);
  EXPECT_EQ(p->text.find('\x07'), std::string::npos);
  EXPECT_EQ(p->text.find('\x01'), std::string::npos);
}

// XRechnung adds the guideline and business-process context ids, a buyer reference, the seller's
// phone contact and the IBAN. The buyer reference differs per sample, as the second sample shows.
TEST(CiiInvoice, XRechnungAddsRoutingContactAndPaymentMeans) {
  auto plain = parse(sample("rechnung"), CiiProfile::kXRechnung);
  EXPECT_EQ(at(plain->xml, "//ram:GuidelineSpecifiedDocumentContextParameter/ram:ID"),
            "urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0");
  EXPECT_EQ(at(plain->xml, "//ram:BusinessProcessSpecifiedDocumentContextParameter/ram:ID"),
            "urn:fdc:peppol.eu:2017:poacc:billing:01:1.0");
  EXPECT_EQ(at(plain->xml, "//ram:BuyerReference"), "RE-2026-0042");
  EXPECT_EQ(at(plain->xml,
               "//ram:SellerTradeParty/ram:DefinedTradeContact/ram:TelephoneUniversalCommunication/"
               "ram:CompleteNumber"),
            "+49 40 3861 2290");
  EXPECT_EQ(at(plain->xml, "//ram:PayeePartyCreditorFinancialAccount/ram:IBANID"), "DE89370400440532013000");
  EXPECT_EQ(at(parse(sample("sonderzeichen"), CiiProfile::kXRechnung)->xml, "//ram:BuyerReference"),
            "04011000-12345-67");

  // Without an IBAN, XRechnung still writes payment means, with type code 1. The EN 16931 profile
  // leaves the payment means element out entirely.
  PrintDocument no_bank = sample("rechnung");
  no_bank.issuer.erase("iban");
  EXPECT_EQ(at(parse(no_bank, CiiProfile::kXRechnung)->xml, "//ram:SpecifiedTradeSettlementPaymentMeans/ram:TypeCode"),
            "1");
  EXPECT_TRUE(parse(no_bank)->xml.select_node("//ram:SpecifiedTradeSettlementPaymentMeans").node().empty());
}

}  // namespace
}  // namespace velkor::sales::pdf
