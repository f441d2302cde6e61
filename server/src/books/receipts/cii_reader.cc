// CII paths below CrossIndustryInvoice. "settlement" is the header trade settlement of
// the transaction; lines under a ParentLineID or marked as information are sub-lines
// that EN 16931 keeps out of the line total (BT-106).
#include <algorithm>

#include "books/receipts/syntax_readers.h"
#include "books/receipts/xml_local.h"

namespace velkor::books::receipts {
namespace {

using xml::attr;
using xml::child;
using xml::children;
using xml::path;

// Reads a seller or buyer party; a null node yields an empty Party. Among the tax registrations,
// the first ID with scheme VA becomes the VAT id and the first with scheme FC the tax number. The
// scheme is compared case-insensitively. An ID with any other or no scheme becomes the VAT id only
// if none is set yet and it looks like one, so such an earlier ID also keeps a later VA one out.
Party read_party(const pugi::xml_node& p) {
  Party party;
  if (!p) return party;
  party.name = xml::text(child(p, "Name"));
  const auto address = child(p, "PostalTradeAddress");
  party.strasse = xml::text(child(address, "LineOne"));
  party.plz = xml::text(child(address, "PostcodeCode"));
  party.ort = xml::text(child(address, "CityName"));
  party.land = xml::text(child(address, "CountryID"));
  for (const auto& reg : children(p, "SpecifiedTaxRegistration")) {
    const auto id = child(reg, "ID");
    auto value = xml::text(id);
    // Registrations with an empty or missing ID are skipped, so they cannot take a slot.
    if (!value) continue;
    const std::string scheme = ascii_upper(attr(id, "schemeID"));
    if (scheme == "VA") {
      if (!party.ust_id) party.ust_id = value;
    } else if (scheme == "FC") {
      if (!party.steuernummer) party.steuernummer = value;
    } else if (!party.ust_id && looks_like_vat_id(*value)) {
      party.ust_id = value;
    }
  }
  return party;
}

// The amount of `parent`'s `name` children whose currency is the invoice currency
// (an element without currency counts as that currency), else the first.
OptCents amount_in_currency(const pugi::xml_node& parent, std::string_view name, const std::string& currency) {
  const auto all = children(parent, name);
  // Example: with a GBP and then an EUR TaxTotalAmount and currency EUR, the EUR one is returned
  // whatever the order. With no match the first element is used, and with no elements the result
  // is nullopt.
  for (const auto& n : all) {
    const std::string c = attr(n, "currencyID");
    if (c.empty() || c == currency) return xml::cents(n);
  }
  return all.empty() ? std::nullopt : xml::cents(all.front());
}

// Reads one trade line item. The price text is kept exactly only when cents cannot express it:
// either it has more than two decimals, or it applies to a basis quantity other than 1.
Line read_line(const pugi::xml_node& item) {
  Line line;
  const auto doc = child(item, "AssociatedDocumentLineDocument");
  line.id = xml::text(child(doc, "LineID"));
  line.bezeichnung = xml::text(path(item, {"SpecifiedTradeProduct", "Name"}));
  const auto qty = path(item, {"SpecifiedLineTradeDelivery", "BilledQuantity"});
  line.menge = xml::number(qty);
  if (qty && !attr(qty, "unitCode").empty()) line.einheit = attr(qty, "unitCode");
  const auto price = path(item, {"SpecifiedLineTradeAgreement", "NetPriceProductTradePrice"});
  const auto charge = child(price, "ChargeAmount");
  line.einzelpreis_cent = xml::cents(charge);
  const auto base = xml::text(child(price, "BasisQuantity"));
  const std::string exact = charge ? exact_decimal(charge.child_value()) : std::string();
  // Counts the digits after the point in the exact_decimal text: "0.1234" gives 4 > 2 and counts
  // as fine, "1.50" gives 2 and does not.
  const bool fine = exact.find('.') != std::string::npos && exact.size() - exact.find('.') - 1 > 2;
  // A basis quantity that does not parse counts as 1, so it neither marks the price as based nor
  // sets basismenge.
  const bool based = base && number_value(*base).value_or(1) != 1;
  if (!exact.empty() && (fine || based)) line.einzelpreis_exakt = exact;
  if (based) line.basismenge = base;
  const auto settlement = child(item, "SpecifiedLineTradeSettlement");
  line.zeilensumme_cent =
      xml::cents(path(settlement, {"SpecifiedTradeSettlementLineMonetarySummation", "LineTotalAmount"}));
  const auto tax = child(settlement, "ApplicableTradeTax");
  line.steuerkategorie = xml::text(child(tax, "CategoryCode"));
  line.steuersatz_prozent = xml::number(child(tax, "RateApplicablePercent"));
  // art stays unset for ordinary lines. read_cii relies on this to keep sub-lines and information
  // lines out of positionen.
  const std::string status = ascii_upper(xml::text(child(doc, "LineStatusReasonCode")).value_or(""));
  if (xml::text(child(doc, "ParentLineID")) || status == "DETAIL")
    line.art = "unterposition";
  else if (status == "INFORMATION")
    line.art = "information";
  return line;
}

}  // namespace

// Maps a CrossIndustryInvoice root to an EInvoice. It reads the document context and header first,
// then the agreement, delivery and settlement blocks of the transaction, then the line items, the
// monetary summation and the payment data.
EInvoice read_cii(const pugi::xml_node& root) {
  EInvoice inv;
  inv.format = "cii";
  inv.profil = xml::text(path(root, {"ExchangedDocumentContext", "GuidelineSpecifiedDocumentContextParameter", "ID"}));
  const auto doc = child(root, "ExchangedDocument");
  inv.nummer = xml::text(child(doc, "ID"));
  inv.datum = xml::date(child(doc, "IssueDateTime"));
  inv.typcode = xml::text(child(doc, "TypeCode"));

  const auto tx = child(root, "SupplyChainTradeTransaction");
  const auto agreement = child(tx, "ApplicableHeaderTradeAgreement");
  const auto delivery = child(tx, "ApplicableHeaderTradeDelivery");
  const auto settlement = child(tx, "ApplicableHeaderTradeSettlement");
  // The currency is upper-cased and set only when the element has text; amount_in_currency below
  // matches against it.
  if (auto c = xml::text(child(settlement, "InvoiceCurrencyCode"))) inv.waehrung = ascii_upper(*c);

  // The first payment terms that carry a due date win; later terms are ignored.
  for (const auto& terms : children(settlement, "SpecifiedTradePaymentTerms"))
    if (!inv.faellig_am) inv.faellig_am = xml::date(child(terms, "DueDateDateTime"));

  // The service date falls back in order: the actual delivery event, then the end of the billing
  // period, then the first tax group's TaxPointDate (set inside the loop below).
  inv.leistungsdatum = xml::date(path(delivery, {"ActualDeliverySupplyChainEvent", "OccurrenceDateTime"}));
  if (!inv.leistungsdatum) inv.leistungsdatum = xml::date(path(settlement, {"BillingSpecifiedPeriod", "EndDateTime"}));

  inv.verkaeufer = read_party(child(agreement, "SellerTradeParty"));
  inv.kaeufer = read_party(child(agreement, "BuyerTradeParty"));

  for (const auto& tax : children(settlement, "ApplicableTradeTax")) {
    TaxGroup g;
    g.steuersatz_prozent = xml::number(child(tax, "RateApplicablePercent"));
    g.steuerkategorie = xml::text(child(tax, "CategoryCode"));
    // A missing basis or calculated amount counts as 0 in a group, unlike the optional header
    // totals.
    g.netto_cent = xml::cents(child(tax, "BasisAmount")).value_or(0);
    g.steuer_cent = xml::cents(child(tax, "CalculatedAmount")).value_or(0);
    g.befreiungsgrund = xml::text(child(tax, "ExemptionReason"));
    g.befreiungscode = xml::text(child(tax, "ExemptionReasonCode"));
    if (!inv.leistungsdatum) inv.leistungsdatum = xml::date(child(tax, "TaxPointDate"));
    inv.steuergruppen.push_back(std::move(g));
  }

  for (const auto& ac : children(settlement, "SpecifiedTradeAllowanceCharge")) {
    AllowanceCharge a;
    // Only the text "true", in any letter case, marks a charge. Anything else, including a missing
    // indicator, is an allowance.
    a.zuschlag = ascii_lower(xml::text(path(ac, {"ChargeIndicator", "Indicator"})).value_or("")) == "true";
    a.betrag_cent = xml::cents(child(ac, "ActualAmount"));
    a.grund = xml::text(child(ac, "Reason"));
    a.grundcode = xml::text(child(ac, "ReasonCode"));
    const auto tax = child(ac, "CategoryTradeTax");
    a.steuerkategorie = xml::text(child(tax, "CategoryCode"));
    a.steuersatz_prozent = xml::number(child(tax, "RateApplicablePercent"));
    inv.zu_und_abschlaege.push_back(std::move(a));
  }

  // Ordinary lines are numbered 1, 2, … in document order. Sub-lines and information lines get no
  // number and go to nebenzeilen, so they stay out of the line sum the reconciliation findings add
  // up.
  int position = 0;
  for (const auto& item : children(tx, "IncludedSupplyChainTradeLineItem")) {
    Line line = read_line(item);
    if (line.art) {
      inv.nebenzeilen.push_back(std::move(line));
    } else {
      line.position = ++position;
      inv.positionen.push_back(std::move(line));
    }
  }

  const auto sum = child(settlement, "SpecifiedTradeSettlementHeaderMonetarySummation");
  inv.positionen_cent = xml::cents(child(sum, "LineTotalAmount"));
  inv.zuschlaege_cent = xml::cents(child(sum, "ChargeTotalAmount"));
  inv.abschlaege_cent = xml::cents(child(sum, "AllowanceTotalAmount"));
  // These three totals may appear once per currency, so the copy in the invoice currency is
  // chosen.
  inv.netto_cent = amount_in_currency(sum, "TaxBasisTotalAmount", inv.waehrung);
  inv.steuer_cent = amount_in_currency(sum, "TaxTotalAmount", inv.waehrung);
  inv.rundung_cent = xml::cents(child(sum, "RoundingAmount"));
  inv.brutto_cent = amount_in_currency(sum, "GrandTotalAmount", inv.waehrung);
  inv.gezahlt_cent = xml::cents(child(sum, "TotalPrepaidAmount"));
  inv.offen_cent = xml::cents(child(sum, "DuePayableAmount"));

  // The first payment means that yields an IBAN wins.
  for (const auto& means : children(settlement, "SpecifiedTradeSettlementPaymentMeans"))
    if (!inv.iban) inv.iban = xml::text(path(means, {"PayeePartyCreditorFinancialAccount", "IBANID"}));
  inv.verwendungszweck = xml::text(child(settlement, "PaymentReference"));
  return inv;
}

}  // namespace velkor::books::receipts
