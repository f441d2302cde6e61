// Plain records of receipt reading: what one EN 16931 invoice (CII or UBL) says, and
// the extraction record that any reader (e-invoice, AI, OCR rules) hands to the
// expense form. Amounts are cents; an absent value is nullopt, never 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velkor::books::receipts {

using OptCents = std::optional<int64_t>;
using OptText = std::optional<std::string>;

struct Party {
  OptText name, ust_id, steuernummer, strasse, plz, ort, land;
};

struct Line {
  int position = 0;  // counted from 1 over the lines that count
  OptText id;        // BT-126 as written
  OptText bezeichnung;
  std::optional<double> menge;
  OptText einheit;
  OptCents einzelpreis_cent;
  // The net price as an exact decimal when cents would lose something: more than two
  // decimals, or a base quantity (BT-149) other than 1.
  OptText einzelpreis_exakt;
  OptText basismenge;
  OptCents zeilensumme_cent;
  OptText steuerkategorie;
  std::optional<double> steuersatz_prozent;
  OptText art;  // outside the sums: "unterposition" or "information"
};

struct TaxGroup {
  std::optional<double> steuersatz_prozent;
  OptText steuerkategorie;
  int64_t netto_cent = 0;
  int64_t steuer_cent = 0;
  OptText befreiungsgrund, befreiungscode;
};

// A document-level allowance (BG-20) or charge (BG-21).
struct AllowanceCharge {
  bool zuschlag = false;
  OptCents betrag_cent;
  OptText grund, grundcode, steuerkategorie;
  std::optional<double> steuersatz_prozent;
};

struct EInvoice {
  std::string format;  // "cii" or "ubl"
  OptText profil, nummer, datum, faellig_am, leistungsdatum, typcode;
  std::string waehrung = "EUR";
  bool gutschrift_dokument = false;  // a UBL CreditNote
  Party verkaeufer, kaeufer;
  std::vector<Line> positionen;   // lines that make up BT-106
  std::vector<Line> nebenzeilen;  // sub-lines and information lines, outside the sums
  std::vector<TaxGroup> steuergruppen;
  std::vector<AllowanceCharge> zu_und_abschlaege;
  OptCents positionen_cent;      // BT-106
  OptCents abschlaege_cent;      // BT-107
  OptCents zuschlaege_cent;      // BT-108
  OptCents netto_cent;           // BT-109
  OptCents steuer_cent;          // BT-110, in the invoice currency
  OptCents brutto_cent;          // BT-112
  OptCents gezahlt_cent;         // BT-113
  OptCents rundung_cent;         // BT-114
  OptCents offen_cent;           // BT-115
  OptCents drittzahlungen_cent;  // payments by third parties (XRechnung extension)
  OptText iban, verwendungszweck;
  std::vector<std::string> auffaelligkeiten;
};

struct AiCost {
  std::string model;
  int64_t cost_micro = 0, tokens_in = 0, tokens_out = 0;
  bool preis_geschaetzt = false;
};

// The suggested values for an expense. `quelle` is "erechnung", "ocr" or "" (AI).
struct Extraction {
  OptText lieferant, rechnungsnummer;
  OptText datum;           // e-invoices: delivery date when present, else invoice date
  OptText rechnungsdatum;  // the invoice date itself: what the form's invoice date takes
  OptCents brutto_cent, steuer_cent;
  std::optional<double> steuersatz;
  OptText faellig_am, kategorie_vorschlag;
  double konfidenz = 0;
  std::string quelle;
  std::vector<std::string> auffaelligkeiten;
  std::optional<AiCost> kosten;
  OptText iban, lieferant_ust_id, lieferant_land, steuernummer;
};

// A German VAT rate in force for some span of days (dates as "YYYY-MM-DD").
struct RateSpan {
  std::string category;  // `standard`, `reduced`, `zero`, `exempt`, …
  double rate = 0;
  std::string valid_from;
  std::string valid_to;  // "" when still in force
};

}  // namespace velkor::books::receipts
