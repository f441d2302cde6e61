// UBL paths below Invoice or CreditNote. Only the TaxTotal in the document currency
// (BT-110) counts; a second one in the tax currency (BT-111) is not the tax of the
// invoice. SubInvoiceLine elements stay outside the sums.
#include <cctype>

#include "books/receipts/syntax_readers.h"
#include "books/receipts/xml_local.h"

namespace velkor::books::receipts {
namespace {

using xml::attr;
using xml::child;
using xml::children;
using xml::path;

// The legal registration name is preferred over the trading name. A null node gives an empty
// Party.
Party read_party(const pugi::xml_node& p) {
  Party party;
  if (!p) return party;
  party.name = xml::text(path(p, {"PartyLegalEntity", "RegistrationName"}));
  if (!party.name) party.name = xml::text(path(p, {"PartyName", "Name"}));
  const auto address = child(p, "PostalAddress");
  party.strasse = xml::text(child(address, "StreetName"));
  party.plz = xml::text(child(address, "PostalZone"));
  party.ort = xml::text(child(address, "CityName"));
  party.land = xml::text(path(address, {"Country", "IdentificationCode"}));
  // Schemes without a CompanyID are skipped. A scheme whose ID is VAT in any letter case gives the
  // VAT id, and any other scheme gives the tax number. The first match of each kind wins.
  for (const auto& scheme : children(p, "PartyTaxScheme")) {
    auto id = xml::text(child(scheme, "CompanyID"));
    if (!id) continue;
    if (ascii_upper(xml::text(path(scheme, {"TaxScheme", "ID"})).value_or("")) == "VAT") {
      if (!party.ust_id) party.ust_id = id;
    } else if (!party.steuernummer) {
      party.steuernummer = id;
    }
  }
  return party;
}

Line read_line(const pugi::xml_node& l) {
  Line line;
  line.id = xml::text(child(l, "ID"));
  line.bezeichnung = xml::text(path(l, {"Item", "Name"}));
  // Credit note lines carry CreditedQuantity instead, so one reader serves both document types.
  auto qty = child(l, "InvoicedQuantity");
  if (!qty) qty = child(l, "CreditedQuantity");
  line.menge = xml::number(qty);
  if (qty && !attr(qty, "unitCode").empty()) line.einheit = attr(qty, "unitCode");
  const auto price = child(l, "Price");
  const auto amount = child(price, "PriceAmount");
  line.einzelpreis_cent = xml::cents(amount);
  const auto base = xml::text(child(price, "BaseQuantity"));
  const std::string exact = amount ? exact_decimal(amount.child_value()) : std::string();
  // The exact price text is kept only beyond cent precision or with a base quantity other than 1.
  // For example, "0.125" has three decimals and is kept, while "12.50" with no base keeps only its
  // cents. A base quantity that does not parse counts as 1.
  const bool fine = exact.find('.') != std::string::npos && exact.size() - exact.find('.') - 1 > 2;
  const bool based = base && number_value(*base).value_or(1) != 1;
  if (!exact.empty() && (fine || based)) line.einzelpreis_exakt = exact;
  if (based) line.basismenge = base;
  line.zeilensumme_cent = xml::cents(child(l, "LineExtensionAmount"));
  const auto tax = path(l, {"Item", "ClassifiedTaxCategory"});
  line.steuerkategorie = xml::text(child(tax, "ID"));
  line.steuersatz_prozent = xml::number(child(tax, "Percent"));
  return line;
}

// Sub-lines nest; past a depth no real invoice reaches, deeper ones are not read.
void collect_sub_lines(const pugi::xml_node& line, std::vector<Line>& out, int depth = 0) {
  // Sub-lines nested eight levels or deeper are dropped along with everything below them.
  if (depth >= 8) return;
  for (const auto& sub : children(line, "SubInvoiceLine")) {
    // Sub-lines of all depths go depth-first into one flat list, marked as sub-positions, and get
    // no position number.
    Line s = read_line(sub);
    s.art = "unterposition";
    out.push_back(std::move(s));
    collect_sub_lines(sub, out, depth + 1);
  }
}

// An amount without a currencyID counts as being in the document currency. The attribute is
// upper-cased to match waehrung, which is upper-cased when read.
bool same_currency(const pugi::xml_node& amount, const std::string& currency) {
  const std::string c = attr(amount, "currencyID");
  return c.empty() || ascii_upper(c) == currency;
}

}  // namespace

// "DE1…" passes, while "de1" or "D1…" do not. The unsigned char casts keep isupper and isdigit
// defined for bytes above 127.
bool looks_like_vat_id(const std::string& s) {
  return s.size() >= 3 && std::isupper(static_cast<unsigned char>(s[0])) &&
         std::isupper(static_cast<unsigned char>(s[1])) && std::isdigit(static_cast<unsigned char>(s[2]));
}

EInvoice read_ubl(const pugi::xml_node& root) {
  EInvoice inv;
  inv.format = "ubl";
  inv.gutschrift_dokument = xml::local_name_is(root, "CreditNote");
  inv.profil = xml::text(child(root, "CustomizationID"));
  inv.nummer = xml::text(child(root, "ID"));
  inv.datum = xml::date(child(root, "IssueDate"));
  inv.faellig_am = xml::date(child(root, "DueDate"));
  // Without a root DueDate, the first PaymentMeans that has a PaymentDueDate supplies it.
  if (!inv.faellig_am)
    for (const auto& means : children(root, "PaymentMeans"))
      if (!inv.faellig_am) inv.faellig_am = xml::date(child(means, "PaymentDueDate"));
  // The service date falls back from the actual delivery date to the end of the invoice period and
  // then to the tax point date.
  inv.leistungsdatum = xml::date(path(root, {"Delivery", "ActualDeliveryDate"}));
  if (!inv.leistungsdatum) inv.leistungsdatum = xml::date(path(root, {"InvoicePeriod", "EndDate"}));
  if (!inv.leistungsdatum) inv.leistungsdatum = xml::date(child(root, "TaxPointDate"));
  inv.typcode = xml::text(child(root, "InvoiceTypeCode"));
  if (!inv.typcode) inv.typcode = xml::text(child(root, "CreditNoteTypeCode"));
  if (auto c = xml::text(child(root, "DocumentCurrencyCode"))) inv.waehrung = ascii_upper(*c);

  inv.verkaeufer = read_party(path(root, {"AccountingSupplierParty", "Party"}));
  inv.kaeufer = read_party(path(root, {"AccountingCustomerParty", "Party"}));

  // The invoice tax comes from the first TaxTotal in the document currency. Subtotals of every
  // such TaxTotal are appended, with a missing taxable or tax amount stored as 0.
  for (const auto& total : children(root, "TaxTotal")) {
    const auto amount = child(total, "TaxAmount");
    if (!same_currency(amount, inv.waehrung)) continue;
    if (!inv.steuer_cent) inv.steuer_cent = xml::cents(amount);
    for (const auto& sub : children(total, "TaxSubtotal")) {
      const auto cat = child(sub, "TaxCategory");
      TaxGroup g;
      g.steuersatz_prozent = xml::number(child(cat, "Percent"));
      g.steuerkategorie = xml::text(child(cat, "ID"));
      g.netto_cent = xml::cents(child(sub, "TaxableAmount")).value_or(0);
      g.steuer_cent = xml::cents(child(sub, "TaxAmount")).value_or(0);
      g.befreiungsgrund = xml::text(child(cat, "TaxExemptionReason"));
      g.befreiungscode = xml::text(child(cat, "TaxExemptionReasonCode"));
      inv.steuergruppen.push_back(std::move(g));
    }
  }

  for (const auto& ac : children(root, "AllowanceCharge")) {
    AllowanceCharge a;
    // Only "true", in any letter case, marks a charge. Anything else, including a missing
    // indicator, is an allowance.
    a.zuschlag = ascii_lower(xml::text(child(ac, "ChargeIndicator")).value_or("")) == "true";
    a.betrag_cent = xml::cents(child(ac, "Amount"));
    a.grund = xml::text(child(ac, "AllowanceChargeReason"));
    a.grundcode = xml::text(child(ac, "AllowanceChargeReasonCode"));
    const auto cat = child(ac, "TaxCategory");
    a.steuerkategorie = xml::text(child(cat, "ID"));
    a.steuersatz_prozent = xml::number(child(cat, "Percent"));
    inv.zu_und_abschlaege.push_back(std::move(a));
  }

  // Positions count from 1 across InvoiceLine and then CreditNoteLine elements. Each line's
  // sub-lines are collected right after it.
  int position = 0;
  for (const char* name : {"InvoiceLine", "CreditNoteLine"}) {
    for (const auto& l : children(root, name)) {
      Line line = read_line(l);
      line.position = ++position;
      inv.positionen.push_back(std::move(line));
      collect_sub_lines(l, inv.nebenzeilen);
    }
  }

  const auto sum = child(root, "LegalMonetaryTotal");
  inv.positionen_cent = xml::cents(child(sum, "LineExtensionAmount"));
  inv.abschlaege_cent = xml::cents(child(sum, "AllowanceTotalAmount"));
  inv.zuschlaege_cent = xml::cents(child(sum, "ChargeTotalAmount"));
  inv.netto_cent = xml::cents(child(sum, "TaxExclusiveAmount"));
  inv.brutto_cent = xml::cents(child(sum, "TaxInclusiveAmount"));
  inv.gezahlt_cent = xml::cents(child(sum, "PrepaidAmount"));
  inv.rundung_cent = xml::cents(child(sum, "PayableRoundingAmount"));
  inv.offen_cent = xml::cents(child(sum, "PayableAmount"));

  // Prepaid amounts add up, and the total stays empty when no PrepaidPayment has a PaidAmount.
  for (const auto& paid : children(root, "PrepaidPayment")) {
    if (auto c = xml::cents(child(paid, "PaidAmount")))
      inv.drittzahlungen_cent = inv.drittzahlungen_cent.value_or(0) + *c;
  }

  // The first IBAN and the first payment reference found across all PaymentMeans are kept, even
  // when they come from different elements.
  for (const auto& means : children(root, "PaymentMeans")) {
    if (!inv.iban) inv.iban = xml::text(path(means, {"PayeeFinancialAccount", "ID"}));
    if (!inv.verwendungszweck) inv.verwendungszweck = xml::text(child(means, "PaymentID"));
  }
  return inv;
}

}  // namespace velkor::books::receipts
