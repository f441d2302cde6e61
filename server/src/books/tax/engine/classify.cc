/*
 * Reads one tax source into one TaxBooking. classify fills the counterparty's country and class,
 * then hands sales to classify_sale and purchases to classify_purchase, which look up the year's
 * form fields and fill the booking in place. classify_sale first runs classify_oss, and that OSS
 * class later decides whether a sale is posted on the UStVA at all. Rate texts go through rate_of,
 * and percentage amounts go through percent_of.
 */
#include "books/tax/engine/classify.h"

#include <cmath>
#include <cstdlib>

#include "books/tax/engine/countries.h"
#include "books/tax/engine/ustva_form.h"
#include "common/json_fields.h"

namespace velkor::books::tax {
namespace {

// Falls back unless the whole text is a finite number: "19" reads 19, while "5,5" or "19 %" give
// the fallback.
double rate_of(const std::string& text, double fallback) {
  if (text.empty()) return fallback;
  char* end = nullptr;
  const double r = std::strtod(text.c_str(), &end);
  return end && *end == '\0' && std::isfinite(r) ? r : fallback;
}

bool is_rate(double r, double wanted) { return std::fabs(r - wanted) < 0.001; }

// Entertainment keeps its whole input tax (§ 15 Abs. 1a Satz 2 UStG): its 70 % limits
// the operating expense only. Private rows deduct nothing.
int64_t deductible(int64_t tax, const TaxSource& s) {
  if (s.is_private) return 0;
  if (s.entertainment) return tax;
  return percent_of(tax, s.deductible_percent);
}

std::string input_group(double rate, int64_t tax) {
  if (tax == 0) return "ohne";
  if (is_rate(rate, 19)) return "19";
  if (is_rate(rate, 7)) return "7";
  return "anderer";
}

// SKR03: class 3 is goods, class 0 fixed assets (0480 low-value assets); no account
// is listed on its own rather than counted as costs.
std::string origin_of(const std::string& account_code) {
  if (account_code.empty()) return "unbekannt";
  // Only the first digit counts: "3400" is goods, "0480" a fixed asset and "4980" costs.
  if (account_code[0] == '3') return "wareneinkauf";
  if (account_code[0] == '0') return "anlagegut";
  return "kosten";
}

// The OSS reading of a sale with its notes; the own country is DE. Greece's VAT ids
// start with EL, which is no mismatch for GR.
void classify_oss(const TaxSource& s, TaxBooking& b, bool has_vat_id, double rate) {
  // The VAT id's first two letters, normalised like a country code, are compared with the written
  // country.
  const std::string prefix = normalize_country(s.vat_id.size() >= 2 ? s.vat_id.substr(0, 2) : "");
  const std::string written = normalize_country(s.country);
  auto add = [&](const std::string& note) { b.note += (b.note.empty() ? "" : " ") + note; };
  // Checks run in order and the first match sets the class: no country at all, Northern Ireland,
  // Germany, no EU standard rate, a VAT id, OSS off, then OSS.
  if (written.empty() && !has_vat_id) {
    b.oss_class = "unklar";
    add("Kein Empfängerland angegeben — ohne Land ist die Umsatzsteuer nicht bestimmbar.");
  } else if (b.country == "XI") {
    b.oss_class = "unklar";
    add("Nordirland (XI) hat für Warenlieferungen einen Sonderstatus, den dieses System nicht abbildet. Bitte "
        "einzeln beurteilen.");
  } else if (b.country == "DE") {
    b.oss_class = "inland";
  } else if (!eu_standard_rate(b.country)) {
    b.oss_class = "ausfuhr";
    if (has_vat_id)
      add("USt-IdNr. angegeben, Empfängerland " + b.country + " liegt aber ausserhalb der EU — als Ausfuhr behandelt.");
    if (s.tax_cents > 0)
      add("Ausfuhr in ein Drittland, es wurde aber Steuer berechnet (" + std::to_string(s.tax_cents / 100) + "." +
          (s.tax_cents % 100 < 10 ? "0" : "") + std::to_string(s.tax_cents % 100) + " €). Das ist zu prüfen.");
  } else if (has_vat_id) {
    b.oss_class = "eu_b2b";
    // Only a written country is compared with the id's prefix. A Greek id starting with EL matches
    // GR once normalised.
    if (!written.empty() && prefix != written)
      add("USt-IdNr. beginnt mit \"" + s.vat_id.substr(0, 2) + "\", das Empfängerland ist aber " + b.country +
          ". Vor der Steuerbefreiung prüfen.");
    if (s.tax_cents > 0 && s.category == "intra_community")
      add("Innergemeinschaftliche Lieferung ist steuerfrei, es wurde aber Steuer berechnet. Bitte prüfen.");
  } else if (!s.oss_active) {
    b.oss_class = "inland";
    add("Privatkunde in " + b.country +
        ", aber OSS ist nicht aktiv — dann gilt der deutsche Steuersatz. Wird die Schwelle von 10.000 € "
        "überschritten, ist OSS zwingend.");
  } else {
    b.oss_class = "oss";
    const double standard = *eu_standard_rate(b.country);
    if (std::fabs(rate - standard) > 0.001) {
      // "19", "25,5": whole rates without decimals.
      auto text = [](double r) {
        // Whole rates print without decimals. Others use the JSON number text with a comma, so
        // 25.5 gives "25,5".
        if (std::fabs(r - std::round(r)) < 1e-9) return std::to_string(static_cast<int64_t>(std::llround(r)));
        std::string t = Json(r).dump();
        for (char& c : t)
          if (c == '.') c = ',';
        return t;
      };
      add("Berechnet wurden " + text(rate) + " % für " + b.country + "; der Regelsatz dort ist " + text(standard) +
          " % (Stand Juli 2026). Möglich sind ein ermässigter Satz oder eine veraltete Einstellung im Shop — "
          "gebucht wird der berechnete Betrag.");
    }
  }
}

void classify_sale(const TaxSource& s, TaxBooking& b) {
  const UstvaForm& f = ustva_form(s.year);
  const double rate = rate_of(s.rate, 0);
  const bool has_vat_id = !s.vat_id.empty();
  // The OSS class and notes come first, also for a Kleinunternehmer, whose sale then gets no
  // posting.
  classify_oss(s, b, has_vat_id, rate);

  if (s.small_business) {
    b.euer_line = "12";
    b.euer_cents = s.net_cents + s.tax_cents;
    return;
  }
  b.euer_cents = s.net_cents;
  b.euer_line = "15";
  const std::string& c = s.category;
  if (c == "standard" || c == "reduced") {
    if (b.oss_class == "oss") {
      // Owed in the consumer's state and declared through the OSS, not here.
      b.euer_line = "14";
      b.owed_cents = 0;
      return;
    }
    b.owed_cents = s.tax_cents;
    b.base_cents = s.net_cents;
    if (is_rate(rate, 19)) {
      b.kz_base = f.sale_19;
    } else if (is_rate(rate, 7)) {
      b.kz_base = f.sale_7;
    } else {
      // Other rates need their tax entered as well. Example: 16 % puts the base in 35 and the tax
      // in 36.
      b.kz_base = f.sale_other;
      b.kz_tax = f.sale_other_tax;
    }
    return;
  }
  b.euer_line = "14";
  b.base_cents = s.net_cents;
  if (c == "intra_community") {
    b.kz_base = f.ic_supply;
    b.zm_kind = "L";
    if (b.country_class != CountryClass::Eu)
      b.note += std::string(b.note.empty() ? "" : " ") +
                "Innergemeinschaftliche Lieferung ohne Empfänger in einem anderen EU-Staat.";
  } else if (c == "reverse_charge") {
    // Own §13b invoices: to an EU business a service of § 18b (21, also in the ZM), to a
    // domestic recipient or one without country 60, to a third country not taxable (45).
    if (b.country_class == CountryClass::Eu) {
      b.kz_base = f.eu_service;
      b.zm_kind = "S";
    } else if (b.country_class == CountryClass::Third) {
      b.kz_base = f.not_taxable;
    } else {
      b.kz_base = f.own_13b;
    }
  } else if (c == "zero") {
    b.kz_base = f.export_free;
  } else if (c == "exempt") {
    b.kz_base = f.exempt;
  } else {
    b.base_cents = 0;
    b.note += std::string(b.note.empty() ? "" : " ") + "Steuerkategorie „" + c +
              "“ ohne Kennzahl im Regelbesteuerten — bitte prüfen.";
  }
}

void classify_purchase(const TaxSource& s, TaxBooking& b) {
  const UstvaForm& f = ustva_form(s.year);
  const std::string& c = s.category;
  b.origin = origin_of(s.account_code);
  // Private rows get only an origin and group "ohne": no EÜR line, no cost and no tax fields.
  if (s.is_private) {
    b.input_group = "ohne";
    return;
  }
  const int64_t gross = s.net_cents + s.tax_cents;
  // Cash-basis expense: net times the deductible share; a Kleinunternehmer pays the
  // gross amount as cost because he deducts no input tax.
  b.euer_line = s.euer_line.empty() ? "66" : s.euer_line;
  // The EÜR cost is the deductible share of net, or of gross for a Kleinunternehmer. Example: 70 %
  // of 10000 gives 7000, and 11900 gross at 100 % gives 11900.
  b.euer_cents = percent_of(s.small_business ? gross : s.net_cents, s.deductible_percent);

  if (c == "reverse_charge" || c == "intra_community_acquisition") {
    // Without rate text 19 % is assumed. The buyer owes net × rate whatever tax the receipt shows,
    // so 10000 gives 1900.
    const double rate = rate_of(s.rate, 19);
    b.owed_cents = percent_of(s.net_cents, rate);
    b.base_cents = s.net_cents;
    b.input_group = input_group(rate, b.owed_cents);
    if (c == "reverse_charge") {
      // A supplier of unknown country is posted as an EU one (46/47), with a note saying so.
      const bool eu = b.country_class == CountryClass::Eu || b.country_class == CountryClass::Unknown;
      b.kz_base = eu ? f.rc_eu : f.rc_other;
      b.kz_tax = eu ? f.rc_eu_tax : f.rc_other_tax;
      if (b.country_class == CountryClass::Unknown)
        b.note = "Ohne Land des Leistenden steht die Kennzahl nicht fest (46/47 oder 84/85).";
    } else if (is_rate(rate, 19)) {
      b.kz_base = f.acq_19;
    } else if (is_rate(rate, 7)) {
      b.kz_base = f.acq_7;
    } else if (is_rate(rate, 0)) {
      b.kz_base = f.acq_free;
    } else {
      b.kz_base = f.acq_other;
      b.kz_tax = f.acq_other_tax;
    }
    // §13b and acquisition tax is owed by a Kleinunternehmer too, but he deducts none.
    if (!s.small_business && b.owed_cents != 0) {
      b.input_cents = deductible(b.owed_cents, s);
      b.not_deductible_cents = b.owed_cents - b.input_cents;
      b.kz_input = c == "reverse_charge" ? f.input_13b : f.input_acq;
    } else {
      // For a Kleinunternehmer, or when nothing is owed (§ 4b rate 0), all owed tax stays
      // non-deductible and no input field is set.
      b.not_deductible_cents = b.owed_cents;
    }
    return;
  }
  // For ordinary receipts, empty rate text reads as 0. A receipt without tax gets no input-tax
  // field.
  const double rate = rate_of(s.rate, 0);
  b.input_group = input_group(rate, s.tax_cents);
  if (s.tax_cents == 0) return;
  if (s.small_business) {
    b.not_deductible_cents = s.tax_cents;
    return;
  }
  b.input_cents = deductible(s.tax_cents, s);
  b.not_deductible_cents = s.tax_cents - b.input_cents;
  b.kz_input = f.input_invoices;
}

}  // namespace

int64_t percent_of(int64_t cents, double percent) {
  const long double v = static_cast<long double>(cents) * percent / 100.0L;
  // The 1e-9 nudge lets products that land just below .5 through floating error still round away
  // from zero. Example: −999.5 gives −1000.
  return static_cast<int64_t>(v < 0 ? -std::floor(-v + 0.5L + 1e-9L) : std::floor(v + 0.5L + 1e-9L));
}

TaxBooking classify(const TaxSource& source) {
  TaxBooking b;
  // Both country fields read the written country and the VAT id, so an id alone can place the
  // counterparty.
  b.country = counterparty_country(source.country, source.vat_id);
  b.country_class = classify_country(source.country, source.vat_id);
  if (source.side == Side::Out)
    classify_sale(source, b);
  else
    classify_purchase(source, b);
  return b;
}

}  // namespace velkor::books::tax
