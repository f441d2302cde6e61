/*
 * Derives findings and tax categories for an e-invoice that has already been read.
 * document_findings checks the invoice against itself: four sum reconciliations with one cent of
 * tolerance, then missing number, date, seller name, tax ids and gross, and an invalid IBAN.
 * area_findings checks it against the receiving area: buyer VAT id, currency, credit or correction
 * type code, mixed rates, a rate not valid on the invoice date, and a prepaid amount.
 * dominant_group, group_category, tax_category and expense_groups map tax groups to expense
 * categories. When the area gives no rate spans they fall back to a built-in table of 0, 7 and 19
 * %.
 */
#include "books/receipts/einvoice_findings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>

#include "books/receipts/einvoice_values.h"
#include "common/einvoice_codes.h"
#include "common/iban.h"

namespace velkor::books::receipts {
namespace {

int64_t abs64(int64_t v) { return v < 0 ? -v : v; }

// Dropping spaces, dots, hyphens, slashes and tabs and upper-casing lets "de 123.456" and
// "DE123456" compare equal.
std::string compact_id(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == ' ' || c == '.' || c == '-' || c == '/' || c == '\t') continue;
    out.push_back(c);
  }
  return ascii_upper(out);
}

// The default German rates when the area's rate table is not at hand.
const std::vector<RateSpan>& fallback_rates() {
  // An empty valid_to marks a span as open-ended, so these rates apply on every day from their
  // start.
  static const std::vector<RateSpan> kRates{
      {"zero", 0, "2007-01-01", ""}, {"reduced", 7, "2007-01-01", ""}, {"standard", 19, "2007-01-01", ""}};
  return kRates;
}

// The rates in force on `day` ("" = today's rates: the spans without an end).
std::vector<RateSpan> rates_on(const std::vector<RateSpan>& spans, const std::string& day) {
  const auto& all = spans.empty() ? fallback_rates() : spans;
  std::vector<RateSpan> out;
  for (const auto& r : all) {
    // Dates compare as strings, which orders correctly only for zero-padded year-month-day text;
    // both ends are inclusive. With day empty, only open-ended spans qualify.
    const bool in = day.empty() ? r.valid_to.empty() : r.valid_from <= day && (r.valid_to.empty() || day <= r.valid_to);
    if (in) out.push_back(r);
  }
  return out;
}

// Rates within half a hundredth of a percent count as equal: 19.0 matches 19.004 but not 19.01.
bool same_rate(double a, double b) { return std::fabs(a - b) < 0.005; }

// A correction type code wins over a credit note. A credit-note code or the gutschrift_dokument
// flag gives the credit text, and an empty result means an ordinary invoice.
std::string credit_or_correction(const EInvoice& inv) {
  const std::string code = inv.typcode.value_or("");
  if (einvoice::is_corrected_invoice_type(code)) return "eine Korrekturrechnung";
  if (is_credit_note_code(code) || inv.gutschrift_dokument) return "eine Gutschrift";
  return {};
}

}  // namespace

bool is_credit_note_code(const std::string& code) { return einvoice::is_credit_note_type(code); }

std::vector<std::string> document_findings(const EInvoice& inv) {
  std::vector<std::string> out;
  // Each reconciliation runs only when all its inputs are present, so an absent total never
  // produces a mismatch finding. Every check allows one cent: net 100.00 + tax 19.00 against gross
  // 119.01 passes, against 119.02 it fails.
  if (inv.netto_cent && inv.steuer_cent && inv.brutto_cent) {
    const int64_t d = *inv.netto_cent + *inv.steuer_cent - *inv.brutto_cent;
    if (abs64(d) > 1)
      out.push_back("Die Summen gehen nicht auf: netto " + cents_text(*inv.netto_cent) + " + Steuer " +
                    cents_text(*inv.steuer_cent) + " ergibt nicht brutto " + cents_text(*inv.brutto_cent) +
                    " (Abweichung " + cents_text(abs64(d)) + ").");
  }
  if (!inv.steuergruppen.empty() && inv.steuer_cent) {
    int64_t sum = 0;
    for (const auto& g : inv.steuergruppen) sum += g.steuer_cent;
    if (abs64(sum - *inv.steuer_cent) > 1)
      out.push_back("Die Steuerbeträge der einzelnen Sätze ergeben zusammen " + cents_text(sum) +
                    ", ausgewiesen sind " + cents_text(*inv.steuer_cent) + ".");
  }
  // Σ line totals + charges − allowances = net; only when the invoice has lines.
  if (!inv.positionen.empty() && inv.netto_cent) {
    int64_t lines = 0;
    for (const auto& l : inv.positionen) lines += l.zeilensumme_cent.value_or(0);
    const int64_t expected = lines + inv.zuschlaege_cent.value_or(0) - inv.abschlaege_cent.value_or(0);
    if (abs64(expected - *inv.netto_cent) > 1)
      out.push_back("Die Positionen ergeben mit Zu- und Abschlägen netto " + cents_text(expected) +
                    ", ausgewiesen sind " + cents_text(*inv.netto_cent) + ".");
  }
  // Amount due = gross − prepaid + rounding (+ payments by third parties).
  if (inv.offen_cent && inv.brutto_cent) {
    // Example: gross 119.00, prepaid 20.00 and rounding 0.01 give an expected 99.01; third-party
    // payments are added on top as stored.
    const int64_t expected = *inv.brutto_cent - inv.gezahlt_cent.value_or(0) + inv.rundung_cent.value_or(0) +
                             inv.drittzahlungen_cent.value_or(0);
    if (abs64(expected - *inv.offen_cent) > 1)
      out.push_back("Der Zahlbetrag " + cents_text(*inv.offen_cent) + " passt nicht zu brutto " +
                    cents_text(*inv.brutto_cent) + " abzüglich bereits gezahlter " +
                    cents_text(inv.gezahlt_cent.value_or(0)) + " (erwartet " + cents_text(expected) + ").");
  }
  if (!inv.nummer) out.push_back("Keine Rechnungsnummer im XML.");
  if (!inv.datum) out.push_back("Kein Rechnungsdatum im XML.");
  if (!inv.verkaeufer.name) out.push_back("Kein Name des Rechnungsstellers im XML.");
  // Either id is enough; the finding appears only when both are missing.
  if (!inv.verkaeufer.ust_id && !inv.verkaeufer.steuernummer)
    out.push_back(
        "Weder USt-IdNr. noch Steuernummer des Rechnungsstellers im XML — eine von beiden ist Pflicht (§14 Abs. 4 "
        "Nr. 2 UStG). Ohne sie ist der Vorsteuerabzug gefährdet.");
  if (!inv.brutto_cent) out.push_back("Kein Gesamtbetrag im XML.");
  // iban_problem returns a non-empty reason for an invalid IBAN, which becomes part of the
  // finding; the IBAN is shown in compact form.
  if (inv.iban) {
    const std::string problem = iban_problem(*inv.iban);
    if (!problem.empty())
      out.push_back("Die IBAN " + compact_iban(*inv.iban) + " aus dem XML ist nicht gültig: " + problem +
                    " Bitte vor dem Überweisen beim Lieferanten nachfragen.");
  }
  return out;
}

// A linear scan with a strict comparison, so the earlier group keeps a tie. Nets are compared by
// magnitude, so negative nets count by their size.
int dominant_group(const EInvoice& inv) {
  int best = -1;
  for (size_t i = 0; i < inv.steuergruppen.size(); ++i)
    if (best < 0 || abs64(inv.steuergruppen[i].netto_cent) > abs64(inv.steuergruppen[best].netto_cent))
      best = static_cast<int>(i);
  return best;
}

// Resolution order: a code that purchase_category_of maps wins. Then no rate gives standard, and a
// rate of 0 gives exempt. Then a reduced span valid on day gives reduced, and finally 7 % always
// gives reduced. Example: no code, rate 7, and a table whose reduced rate is 5: the table check
// fails, then the 7 % check returns reduced.
std::string group_category(const std::string& raw_code, const std::optional<double>& rate, const std::string& day,
                           const std::vector<RateSpan>& german_rates) {
  if (std::string by_code = einvoice::purchase_category_of(raw_code); !by_code.empty()) return by_code;
  if (!rate) return "standard";
  if (same_rate(*rate, 0)) return "exempt";
  for (const auto& r : rates_on(german_rates, day))
    if (r.category == "reduced" && same_rate(r.rate, *rate)) return "reduced";
  return same_rate(*rate, 7) ? "reduced" : "standard";
}

std::string tax_category(const EInvoice& inv, const std::vector<RateSpan>& german_rates) {
  const int d = dominant_group(inv);
  if (d < 0) return "standard";
  const auto& g = inv.steuergruppen[d];
  // The invoice date selects the rate spans; with no date, today's open-ended spans apply.
  return group_category(g.steuerkategorie.value_or(""), g.steuersatz_prozent, inv.datum.value_or(""), german_rates);
}

std::vector<ExpenseGroup> expense_groups(const EInvoice& inv, const std::vector<RateSpan>& german_rates) {
  std::vector<ExpenseGroup> out;
  // keys runs parallel to out: index i in both belongs to the same pair of upper-cased code and
  // rate.
  std::vector<std::pair<std::string, std::optional<double>>> keys;
  for (const auto& g : inv.steuergruppen) {
    const std::string code = ascii_upper(g.steuerkategorie.value_or(""));
    size_t i = 0;
    // Two groups share a pair when their codes match and both rates are absent, or both are
    // present and equal under same_rate. So S/19 and S/19.001 merge, while S/19 and S with no rate
    // do not.
    for (; i < keys.size(); ++i)
      if (keys[i].first == code && keys[i].second.has_value() == g.steuersatz_prozent.has_value() &&
          (!keys[i].second || same_rate(*keys[i].second, *g.steuersatz_prozent)))
        break;
    if (i == keys.size()) {
      keys.emplace_back(code, g.steuersatz_prozent);
      // The category is fixed by the first group of a pair; later groups of that pair only add
      // their net and tax.
      out.push_back(ExpenseGroup{group_category(code, g.steuersatz_prozent, inv.datum.value_or(""), german_rates),
                                 g.steuersatz_prozent, 0, 0});
    }
    out[i].net += g.netto_cent;
    out[i].tax += g.steuer_cent;
  }
  return out;
}

std::vector<std::string> area_findings(const EInvoice& inv, const AreaFacts& area) {
  std::vector<std::string> out;
  // This warns only when both the buyer's VAT id and the area's own id exist and still differ
  // after compact_id.
  if (inv.kaeufer.ust_id && !area.own_vat_id.empty() && compact_id(*inv.kaeufer.ust_id) != compact_id(area.own_vat_id))
    out.push_back("Diese Rechnung ist an " + inv.kaeufer.name.value_or("einen anderen Empfänger") + " (USt-IdNr. " +
                  *inv.kaeufer.ust_id + ") adressiert, nicht an diesen Bereich (" + area.own_vat_id +
                  "). Bitte prüfen, ob sie überhaupt hierher gehört.");
  // The currency is compared exactly with "EUR"; any other text warns.
  if (inv.waehrung != "EUR")
    out.push_back("Die Rechnung lautet auf " + inv.waehrung +
                  ", gebucht wird in Euro. Die Beträge werden unverändert übernommen — bitte selbst umrechnen.");
  if (const std::string art = credit_or_correction(inv); !art.empty())
    out.push_back("Das Dokument ist " + art + " (Typcode " + inv.typcode.value_or("—") +
                  "), keine gewöhnliche Rechnung. Die Beträge mindern in der Regel eine frühere Ausgabe.");

  // Distinct pairs are counted with the same matching as expense_groups. Once there is more than
  // one, the message lists every group, repeated pairs included.
  std::vector<std::pair<std::string, std::optional<double>>> pairs;
  for (const auto& g : inv.steuergruppen) {
    auto key = std::make_pair(ascii_upper(g.steuerkategorie.value_or("")), g.steuersatz_prozent);
    const bool seen = std::any_of(pairs.begin(), pairs.end(), [&](const auto& p) {
      return p.first == key.first && p.second.has_value() == key.second.has_value() &&
             (!p.second || same_rate(*p.second, *key.second));
    });
    if (!seen) pairs.push_back(key);
  }
  if (pairs.size() > 1) {
    std::string list;
    for (const auto& g : inv.steuergruppen) {
      if (!list.empty()) list += ", ";
      list += (g.steuersatz_prozent ? rate_text(*g.steuersatz_prozent) : std::string("?")) + " % (netto " +
              cents_text(g.netto_cent) + " €)";
    }
    out.push_back("Die Rechnung enthält mehrere Steuersätze: " + list +
                  ". Das Formular führt nur einen — für eine saubere Vorsteuer bitte je Satz eine eigene Ausgabe "
                  "anlegen.");
  }

  // Only the dominant group's rate is checked, against the distinct rates valid on the invoice
  // date. Against {0, 7, 19}, 16 % warns and 19.001 does not. Without a date the open-ended spans
  // are used.
  const int d = dominant_group(inv);
  if (d >= 0 && inv.steuergruppen[d].steuersatz_prozent) {
    const double rate = *inv.steuergruppen[d].steuersatz_prozent;
    const auto valid = rates_on(area.german_rates, inv.datum.value_or(""));
    std::vector<double> distinct;
    for (const auto& r : valid)
      if (std::none_of(distinct.begin(), distinct.end(), [&](double x) { return same_rate(x, r.rate); }))
        distinct.push_back(r.rate);
    std::sort(distinct.begin(), distinct.end());
    if (std::none_of(distinct.begin(), distinct.end(), [&](double x) { return same_rate(x, rate); })) {
      std::string list;
      for (double x : distinct) list += (list.empty() ? "" : ", ") + rate_text(x);
      out.push_back("Der Steuersatz " + rate_text(rate) + " % ist keiner der deutschen Sätze (" + list +
                    "). Bitte Kategorie und Beträge von Hand prüfen.");
    }
  }
  // Only a positive prepaid amount is reported; a missing amount due is shown as 0.
  if (inv.gezahlt_cent && *inv.gezahlt_cent > 0)
    out.push_back("Auf die Rechnung wurden bereits " + cents_text(*inv.gezahlt_cent) + " € gezahlt; offen sind " +
                  cents_text(inv.offen_cent.value_or(0)) +
                  " €. Übernommen wird der volle Rechnungsbetrag — so gehört er in die Buchhaltung.");
  return out;
}

}  // namespace velkor::books::receipts
