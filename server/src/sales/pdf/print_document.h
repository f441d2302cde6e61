// Everything a printed document needs, gathered by the server functions from the
// tables: the document with its lines and totals, the recipient shown, the resolved
// letterhead, logo, kind label, own fields and design. The layout and the e-invoice
// writer read only this record. Plain value type.
#pragma once

#include <string>
#include <vector>

#include "sales/documents/engine/records.h"
#include "sales/pdf/design.h"

namespace velkor::sales::pdf {

// One own field of the kind with the document's value, already formatted for print.
struct OwnField {
  std::string label;
  std::string value;
};

struct PrintDocument {
  // Number, dates, texts, currency, totals, tax groups, legal notes, finalized_at.
  // A draft has no number.
  documents::engine::DocumentRow document;
  std::vector<documents::engine::ItemRow> items;  // in position order

  // The recipient block: company, name, email, vat_id, buyer_reference,
  // address {street, zip, city, country}. The frozen recipient of a finalised
  // document; a draft's preview shows the current contact and its e-mail.
  Json recipient = Json::object();
  bool show_recipient_email = false;

  // The letterhead: name, street, zip, city, country, email, phone, website, bank,
  // iban, bic, tax_number, vat_id, register_court, register_number,
  // representatives, legal_form, seat. Missing keys are empty.
  Json issuer = Json::object();
  std::string logo_png;  // the logo's PNG bytes; empty or unreadable: the monogram

  std::string kind_label = "Beleg";  // the kind's own label, else the built-in one
  bool tax_document = false;         // invoice, credit_note, cancellation
  bool quote = false;                // never prints the payment block
  bool payable = true;               // all kinds but quote and delivery_note
  bool small_business = false;       // the company is a Kleinunternehmer

  std::vector<OwnField> fields;  // the kind's own fields that have a value, in order
  Design design;                 // resolved
  std::string accent = "#6d28d9";

  // The credit-transfer QR code's text for an open invoice in euro with an IBAN;
  // empty: no code (quotes, credit notes, cancellations, paid or zero documents).
  std::string payment_code;

  // The number and date of the invoice a cancellation cancels (BT-25 in the XML,
  // named on the printed cancellation), if any.
  std::string cancelled_number;
  std::optional<CivilDate> cancelled_issue_date;
};

}  // namespace velkor::sales::pdf
