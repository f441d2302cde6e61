// The structured e-invoice of a tax document in UN/CEFACT CII D16B syntax: the
// EN 16931 profile embedded in the PDF as factur-x.xml, and the XRechnung 3.0 form of
// the bare XML export. Writes only what the EN 16931 rules accept for every document
// the readiness check lets through. Pure; thread-safe. Format: docs/formats/einvoice-pdf.md.
#pragma once

#include <string>

#include "common/einvoice_codes.h"
#include "common/result.h"
#include "sales/pdf/print_document.h"

namespace velkor::sales::pdf {

enum class CiiProfile {
  kEn16931,    // urn:cen.eu:en16931:2017 (inside the PDF)
  kXRechnung,  // urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0
};

// Fails with "P0001" "Belegart „⟨Kind⟩" ist kein Steuerdokument und darf nicht als
// E-Rechnung erzeugt werden. Zulässig: invoice, credit_note, cancellation." for other
// kinds, and when the document has no number ("Die E-Rechnung entsteht erst beim
// Finalisieren — dieser Beleg hat noch keine Nummer.") or no issue date. Text that XML
// 1.0 forbids is dropped; a country no code is known for falls back to the prefix of
// the party's VAT id, else DE, so a frozen document always gets its e-invoice.
Result<std::string> cii_invoice_xml(const PrintDocument& doc, CiiProfile profile);

// Unit and country codes live with the other e-invoice code tables (common/einvoice_codes.h).
using einvoice::country_code;
using einvoice::unit_code;

// Amount text from cents: sign, whole euros, point, two digits ("-10.50").
std::string amount_text(Cents amount);

}  // namespace velkor::sales::pdf
