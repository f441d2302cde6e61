// The CII writer. Element order follows the D16B schema; every choice below that goes
// beyond a plain field copy is there because an EN 16931 rule demands it.
#include "sales/pdf/cii_invoice.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <pugixml.hpp>
#include <sstream>
#include <utility>

#include "common/einvoice_codes.h"
#include "sales/documents/engine/kinds.h"
#include "sales/documents/engine/number_text.h"
#include "sales/documents/engine/totals.h"

namespace velkor::sales::pdf {
namespace {

using decimal::BigInt;
using decimal::Decimal;
using documents::engine::ItemRow;
using documents::engine::TaxGroup;

constexpr const char* kGuidelineEn16931 = "urn:cen.eu:en16931:2017";
constexpr const char* kGuidelineXRechnung = "urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0";
constexpr const char* kPeppolBilling = "urn:fdc:peppol.eu:2017:poacc:billing:01:1.0";

// Drops what XML 1.0 forbids (C0 controls other than tab, LF and CR; U+FFFE, U+FFFF)
// and every byte that is not well-formed UTF-8, so the serialised file always parses.
std::string xml_clean(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
      ++i;
      continue;
    }
    uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    bool valid = true;
    for (size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      cp = (cp << 6) | (cc & 0x3F);
    }
    static constexpr std::array<uint32_t, 5> kMin{0, 0, 0x80, 0x800, 0x10000};
    valid = valid && cp >= kMin[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    if (!valid) {
      ++i;
      continue;
    }
    const bool allowed = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp != 0xFFFE && cp != 0xFFFF);
    if (allowed) out.append(s.substr(i, len));
    i += len;
  }
  return out;
}

std::string trim(std::string_view s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string_view::npos) return {};
  return std::string(s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1));
}

// A trimmed, cleaned text field of a JSON object; missing or non-text keys are "".
std::string field(const Json& object, const char* key) {
  if (!object.is_object()) return {};
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return {};
  return trim(xml_clean(it->get_ref<const std::string&>()));
}

// Identifiers (VAT id, IBAN, BIC) without any white space, upper case.
std::string compact_upper(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  return out;
}

// Fixed-point text with at least `min_places` and at most eleven decimals.
std::string decimal_text(const Decimal& d, int min_places) {
  BigInt raw = d.raw();
  const bool negative = raw.sign() < 0;
  if (negative) raw = -raw;
  const BigInt& scale = decimal::pow10(Decimal::kScale);
  std::string whole = BigInt(raw / scale).str();
  std::string frac = BigInt(raw % scale).str();
  frac.insert(0, Decimal::kScale - frac.size(), '0');
  while (static_cast<int>(frac.size()) > min_places && frac.back() == '0') frac.pop_back();
  std::string out = (negative ? "-" : "") + whole;
  if (!frac.empty()) out += "." + frac;
  return out;
}

Decimal cents_decimal(Cents c) { return Decimal::from_raw(BigInt(c.value()) * decimal::pow10(Decimal::kScale - 2)); }

// Decimal texts of finalised documents were checked when they were calculated;
// anything unreadable here counts as 0 rather than failing the export.
Decimal number_or_zero(std::string_view text) {
  auto n = documents::engine::parse_number_text(text, "Zahl");
  return n ? *n : Decimal();
}

std::string percent_text(std::string_view rate) { return decimal_text(decimal::round_to(number_or_zero(rate), 2), 2); }

std::string date_text(CivilDate d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02u%02u", d.year(), d.month(), d.day());
  return buf;
}

void add_text(pugi::xml_node parent, const char* name, std::string_view text) {
  parent.append_child(name).text().set(std::string(text).c_str());
}

void add_date(pugi::xml_node parent, const char* name, CivilDate d, const char* string_element = "udt:DateTimeString") {
  pugi::xml_node s = parent.append_child(name).append_child(string_element);
  s.append_attribute("format") = "102";
  s.text().set(date_text(d).c_str());
}

// The code and exemption text of a category: one table for writer and reader.
einvoice::VatCategory tax_code(std::string_view category) { return einvoice::vat_category_of(category); }

// One VAT breakdown. Groups with the same code and rate are merged: the rules compare
// each breakdown with the sum of ALL lines of its code and rate, so exempt and
// small-business groups (both E) must become one.
struct Breakdown {
  std::string code;
  std::string rate;  // two decimals
  Cents net;
  Cents tax;
  std::vector<std::string> reasons;
};

std::vector<Breakdown> breakdowns(const std::vector<TaxGroup>& groups) {
  std::vector<Breakdown> out;
  for (const TaxGroup& g : groups) {
    const einvoice::VatCategory tc = tax_code(g.tax_category);
    const std::string rate = percent_text(g.rate);
    auto it =
        std::find_if(out.begin(), out.end(), [&](const Breakdown& b) { return b.code == tc.code && b.rate == rate; });
    if (it == out.end()) it = out.insert(out.end(), Breakdown{tc.code, rate, Cents(0), Cents(0), {}});
    it->net = Cents(it->net.value() + g.net.value());
    it->tax = Cents(it->tax.value() + g.tax.value());
    if (tc.reason && std::find(it->reasons.begin(), it->reasons.end(), tc.reason) == it->reasons.end())
      it->reasons.emplace_back(tc.reason);
  }
  return out;
}

std::string line_rate(const std::vector<TaxGroup>& groups, std::string_view category) {
  for (const TaxGroup& g : groups)
    if (g.tax_category == category) return percent_text(g.rate);
  return "0.00";
}

// The line's agreement, delivery and settlement. The rules forbid negative prices, so a
// line with a negative price (every line of a cancellation) is written with the
// quantity negated and the price positive; quantity × price still gives the line total.
// A discounted line carries the discounted net price, line net ÷ quantity, with as many
// decimals as it takes for quantity × net price to round to the line net exactly, the
// undiscounted price as gross price and the difference as price discount. (A line
// allowance would need the undiscounted line amount in whole cents, which quantities
// with decimals do not give.)
void add_line(pugi::xml_node tx, const ItemRow& item, const std::vector<TaxGroup>& groups) {
  pugi::xml_node li = tx.append_child("ram:IncludedSupplyChainTradeLineItem");
  add_text(li.append_child("ram:AssociatedDocumentLineDocument"), "ram:LineID", std::to_string(item.position + 1));
  std::string name = trim(xml_clean(item.description));
  add_text(li.append_child("ram:SpecifiedTradeProduct"), "ram:Name", name.empty() ? "(ohne Bezeichnung)" : name);

  const bool negated = item.unit_price_net_cents.value() < 0;
  Decimal quantity = number_or_zero(item.quantity);
  if (negated) quantity = -quantity;
  const Decimal gross = cents_decimal(Cents(std::abs(item.unit_price_net_cents.value())));
  const Decimal line_net = cents_decimal(item.line_net_cents);
  const bool discounted = number_or_zero(item.discount_percent).sign() > 0 && !quantity.is_zero();

  pugi::xml_node agreement = li.append_child("ram:SpecifiedLineTradeAgreement");
  Decimal net = gross;
  if (discounted) {
    auto exact = decimal::divide(line_net, quantity);
    const Decimal target = decimal::round_to(line_net, 2);
    for (int places = 2; places <= Decimal::kScale; ++places) {
      net = decimal::round_to(*exact, places);
      if (decimal::round_to(decimal::multiply(quantity, net), 2) == target) break;
    }
    pugi::xml_node gp = agreement.append_child("ram:GrossPriceProductTradePrice");
    add_text(gp, "ram:ChargeAmount", decimal_text(gross, 2));
    pugi::xml_node ac = gp.append_child("ram:AppliedTradeAllowanceCharge");
    add_text(ac.append_child("ram:ChargeIndicator"), "udt:Indicator", "false");
    add_text(ac, "ram:ActualAmount", decimal_text(gross - net, 2));
  }
  add_text(agreement.append_child("ram:NetPriceProductTradePrice"), "ram:ChargeAmount", decimal_text(net, 2));

  pugi::xml_node qty = li.append_child("ram:SpecifiedLineTradeDelivery").append_child("ram:BilledQuantity");
  qty.append_attribute("unitCode") = unit_code(item.unit).c_str();
  qty.text().set(documents::engine::number_text(quantity).c_str());

  pugi::xml_node settlement = li.append_child("ram:SpecifiedLineTradeSettlement");
  pugi::xml_node tax = settlement.append_child("ram:ApplicableTradeTax");
  add_text(tax, "ram:TypeCode", "VAT");
  add_text(tax, "ram:CategoryCode", tax_code(item.tax_category).code);
  add_text(tax, "ram:RateApplicablePercent", line_rate(groups, item.tax_category));
  add_text(settlement.append_child("ram:SpecifiedTradeSettlementLineMonetarySummation"), "ram:LineTotalAmount",
           amount_text(item.line_net_cents));
}

// Unknown country names fall back to the prefix of the party's VAT id, else Germany:
// the document is frozen, so failing here would leave it without any PDF.
std::string country_or_default(std::string_view country, std::string_view vat_id) {
  std::string code = country_code(country);
  if (code.empty() && vat_id.size() >= 2) code = country_code(vat_id.substr(0, 2) == "EL" ? "GR" : vat_id.substr(0, 2));
  return code.empty() ? "DE" : code;
}

void add_address(pugi::xml_node party, const Json& address, std::string_view vat_id) {
  pugi::xml_node a = party.append_child("ram:PostalTradeAddress");
  const std::string zip = field(address, "zip"), street = field(address, "street"), city = field(address, "city");
  if (!zip.empty()) add_text(a, "ram:PostcodeCode", zip);
  if (!street.empty()) add_text(a, "ram:LineOne", street);
  if (!city.empty()) add_text(a, "ram:CityName", city);
  add_text(a, "ram:CountryID", country_or_default(field(address, "country"), vat_id));
}

void add_email(pugi::xml_node party, const std::string& email) {
  if (email.empty()) return;
  pugi::xml_node id = party.append_child("ram:URIUniversalCommunication").append_child("ram:URIID");
  id.append_attribute("schemeID") = "EM";
  id.text().set(email.c_str());
}

void add_tax_registration(pugi::xml_node party, const char* scheme, const std::string& id) {
  if (id.empty()) return;
  pugi::xml_node node = party.append_child("ram:SpecifiedTaxRegistration").append_child("ram:ID");
  node.append_attribute("schemeID") = scheme;
  node.text().set(id.c_str());
}

// The seller needs a VAT id or a legal registration to be identified; a seller with a
// tax number only names the register number, else the tax number, as its registration.
void add_seller(pugi::xml_node agreement, const Json& issuer, CiiProfile profile) {
  pugi::xml_node s = agreement.append_child("ram:SellerTradeParty");
  add_text(s, "ram:Name", field(issuer, "name"));
  const std::string vat_id = compact_upper(field(issuer, "vat_id"));
  const std::string tax_number = field(issuer, "tax_number");
  const std::string register_number = field(issuer, "register_number");
  const std::string legal_id = !register_number.empty() ? register_number : vat_id.empty() ? tax_number : "";
  if (!legal_id.empty()) add_text(s.append_child("ram:SpecifiedLegalOrganization"), "ram:ID", legal_id);
  if (profile == CiiProfile::kXRechnung) {
    pugi::xml_node contact = s.append_child("ram:DefinedTradeContact");
    add_text(contact, "ram:PersonName", field(issuer, "name"));
    if (std::string phone = field(issuer, "phone"); !phone.empty())
      add_text(contact.append_child("ram:TelephoneUniversalCommunication"), "ram:CompleteNumber", phone);
    if (std::string email = field(issuer, "email"); !email.empty())
      add_text(contact.append_child("ram:EmailURIUniversalCommunication"), "ram:URIID", email);
  }
  add_address(s, issuer, vat_id);
  add_email(s, field(issuer, "email"));
  add_tax_registration(s, "VA", vat_id);
  add_tax_registration(s, "FC", tax_number);
}

Json address_of(const Json& recipient) {
  return recipient.is_object() && recipient.contains("address") ? recipient["address"] : Json::object();
}

void add_buyer(pugi::xml_node agreement, const Json& recipient) {
  pugi::xml_node b = agreement.append_child("ram:BuyerTradeParty");
  const std::string company = field(recipient, "company"), person = field(recipient, "name");
  // A small-amount invoice may go without a recipient; the buyer's name is mandatory.
  add_text(b, "ram:Name", !company.empty() ? company : !person.empty() ? person : "(ohne Empfänger)");
  if (!company.empty() && !person.empty())
    add_text(b.append_child("ram:DefinedTradeContact"), "ram:PersonName", person);
  const std::string vat_id = compact_upper(field(recipient, "vat_id"));
  add_address(b, address_of(recipient), vat_id);
  add_email(b, field(recipient, "email"));
  add_tax_registration(b, "VA", vat_id);
}

void add_payment_means(pugi::xml_node settlement, const Json& issuer, CiiProfile profile) {
  const std::string iban = compact_upper(field(issuer, "iban"));
  if (iban.empty()) {
    // XRechnung demands payment instructions in every invoice: "instrument not defined".
    if (profile == CiiProfile::kXRechnung)
      add_text(settlement.append_child("ram:SpecifiedTradeSettlementPaymentMeans"), "ram:TypeCode", "1");
    return;
  }
  pugi::xml_node means = settlement.append_child("ram:SpecifiedTradeSettlementPaymentMeans");
  add_text(means, "ram:TypeCode", "58");
  add_text(means.append_child("ram:PayeePartyCreditorFinancialAccount"), "ram:IBANID", iban);
  if (std::string bic = compact_upper(field(issuer, "bic")); !bic.empty())
    add_text(means.append_child("ram:PayeeSpecifiedCreditorFinancialInstitution"), "ram:BICID", bic);
}

}  // namespace

Result<std::string> cii_invoice_xml(const PrintDocument& doc, CiiProfile profile) {
  const documents::engine::DocumentRow& d = doc.document;
  const documents::engine::BuiltInKind* kind = documents::engine::find_built_in_kind(d.doc_type);
  if (!kind || !kind->tax_document)
    return make_error("P0001",
                      "Belegart „" + d.doc_type +
                          "\" ist kein Steuerdokument und darf nicht als E-Rechnung erzeugt werden. Zulässig: "
                          "invoice, credit_note, cancellation.",
                      "doc_type " + d.doc_type);
  const std::string number = d.number ? trim(xml_clean(*d.number)) : "";
  if (number.empty())
    return make_error("P0001", "Die E-Rechnung entsteht erst beim Finalisieren — dieser Beleg hat noch keine Nummer.",
                      "document " + d.id);
  if (!d.issue_date)
    return make_error("P0001", "Die E-Rechnung braucht ein Rechnungsdatum — dieser Beleg hat keines.",
                      "document " + d.id);

  pugi::xml_document xml;
  pugi::xml_node decl = xml.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  pugi::xml_node root = xml.append_child("rsm:CrossIndustryInvoice");
  root.append_attribute("xmlns:rsm") = "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100";
  root.append_attribute("xmlns:qdt") = "urn:un:unece:uncefact:data:standard:QualifiedDataType:100";
  root.append_attribute("xmlns:ram") =
      "urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100";
  root.append_attribute("xmlns:udt") = "urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100";

  const bool xrechnung = profile == CiiProfile::kXRechnung;
  pugi::xml_node context = root.append_child("rsm:ExchangedDocumentContext");
  if (xrechnung)
    add_text(context.append_child("ram:BusinessProcessSpecifiedDocumentContextParameter"), "ram:ID", kPeppolBilling);
  add_text(context.append_child("ram:GuidelineSpecifiedDocumentContextParameter"), "ram:ID",
           xrechnung ? kGuidelineXRechnung : kGuidelineEn16931);

  pugi::xml_node header = root.append_child("rsm:ExchangedDocument");
  add_text(header, "ram:ID", number);
  add_text(header, "ram:TypeCode", std::to_string(kind->type_code));
  add_date(header, "ram:IssueDateTime", *d.issue_date);
  // The notes the document prints: its legal notes and the notes of its tax groups.
  for (const std::string& note : documents::engine::printed_notes(d.legal_notes, d.tax_groups)) {
    std::string text = trim(xml_clean(note));
    if (!text.empty()) add_text(header.append_child("ram:IncludedNote"), "ram:Content", text);
  }

  pugi::xml_node tx = root.append_child("rsm:SupplyChainTradeTransaction");
  for (const ItemRow& item : doc.items) add_line(tx, item, d.tax_groups);

  pugi::xml_node agreement = tx.append_child("ram:ApplicableHeaderTradeAgreement");
  std::string buyer_reference = field(doc.recipient, "buyer_reference");
  if (buyer_reference.empty() && xrechnung) buyer_reference = number;
  if (!buyer_reference.empty()) add_text(agreement, "ram:BuyerReference", buyer_reference);
  add_seller(agreement, doc.issuer, profile);
  add_buyer(agreement, doc.recipient);

  // Intra-community supplies need the country they go to and a delivery date; without
  // an own delivery date the issue date is the date of supply, as the document says.
  const bool intra_community = std::any_of(doc.items.begin(), doc.items.end(),
                                           [](const ItemRow& i) { return i.tax_category == "intra_community"; });
  pugi::xml_node delivery = tx.append_child("ram:ApplicableHeaderTradeDelivery");
  if (intra_community) {
    pugi::xml_node ship_to = delivery.append_child("ram:ShipToTradeParty");
    add_address(ship_to, address_of(doc.recipient), compact_upper(field(doc.recipient, "vat_id")));
  }
  if (d.delivery_date || intra_community)
    add_date(delivery.append_child("ram:ActualDeliverySupplyChainEvent"), "ram:OccurrenceDateTime",
             d.delivery_date ? *d.delivery_date : *d.issue_date);

  pugi::xml_node settlement = tx.append_child("ram:ApplicableHeaderTradeSettlement");
  add_text(settlement, "ram:PaymentReference", number);
  add_text(settlement, "ram:InvoiceCurrencyCode", d.currency.empty() ? "EUR" : xml_clean(d.currency));
  add_payment_means(settlement, doc.issuer, profile);
  for (const Breakdown& b : breakdowns(d.tax_groups)) {
    pugi::xml_node tax = settlement.append_child("ram:ApplicableTradeTax");
    add_text(tax, "ram:CalculatedAmount", amount_text(b.tax));
    add_text(tax, "ram:TypeCode", "VAT");
    if (!b.reasons.empty()) {
      std::string reason;
      for (const std::string& r : b.reasons) reason += (reason.empty() ? "" : "; ") + r;
      add_text(tax, "ram:ExemptionReason", reason);
    }
    add_text(tax, "ram:BasisAmount", amount_text(b.net));
    add_text(tax, "ram:CategoryCode", b.code);
    add_text(tax, "ram:RateApplicablePercent", b.rate);
  }
  const std::string terms = d.payment_terms ? trim(xml_clean(*d.payment_terms)) : "";
  if (!terms.empty() || d.due_date) {
    pugi::xml_node pt = settlement.append_child("ram:SpecifiedTradePaymentTerms");
    if (!terms.empty()) add_text(pt, "ram:Description", terms);
    if (d.due_date) add_date(pt, "ram:DueDateDateTime", *d.due_date);
  }
  pugi::xml_node sums = settlement.append_child("ram:SpecifiedTradeSettlementHeaderMonetarySummation");
  add_text(sums, "ram:LineTotalAmount", amount_text(d.total_net_cents));
  add_text(sums, "ram:TaxBasisTotalAmount", amount_text(d.total_net_cents));
  pugi::xml_node tax_total = sums.append_child("ram:TaxTotalAmount");
  tax_total.append_attribute("currencyID") = (d.currency.empty() ? std::string("EUR") : xml_clean(d.currency)).c_str();
  tax_total.text().set(amount_text(d.total_tax_cents).c_str());
  add_text(sums, "ram:GrandTotalAmount", amount_text(d.total_gross_cents));
  add_text(sums, "ram:DuePayableAmount", amount_text(d.total_gross_cents));
  if (std::string cancelled = trim(xml_clean(doc.cancelled_number)); !cancelled.empty()) {
    pugi::xml_node ref = settlement.append_child("ram:InvoiceReferencedDocument");
    add_text(ref, "ram:IssuerAssignedID", cancelled);
    if (doc.cancelled_issue_date)
      add_date(ref, "ram:FormattedIssueDateTime", *doc.cancelled_issue_date, "qdt:DateTimeString");
  }

  std::ostringstream out;
  xml.save(out, "  ", pugi::format_indent, pugi::encoding_utf8);
  return out.str();
}

std::string amount_text(Cents amount) {
  const int64_t v = amount.value();
  const uint64_t abs = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  std::string cents = std::to_string(abs % 100);
  if (cents.size() < 2) cents.insert(0, "0");
  return (v < 0 ? "-" : "") + std::to_string(abs / 100) + "." + cents;
}

}  // namespace velkor::sales::pdf
