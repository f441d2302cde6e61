// The two syntax bindings of EN 16931: UN/CEFACT CII D16B (ZUGFeRD, Factur-X, MINIMUM
// to EXTENDED) and OASIS UBL 2.1 (XRechnung, also with its extension). Each fills the
// e-invoice record from the parsed root element; findings are not made here.
// Pure functions; thread-safe on distinct documents.
#pragma once

#include <pugixml.hpp>

#include "books/receipts/einvoice_record.h"

namespace velkor::books::receipts {

// `root` is the CrossIndustryInvoice element.
EInvoice read_cii(const pugi::xml_node& root);

// `root` is the Invoice or CreditNote element.
EInvoice read_ubl(const pugi::xml_node& root);

// Shared by both: a text that looks like a VAT id (two capital letters and a digit).
bool looks_like_vat_id(const std::string& s);

}  // namespace velkor::books::receipts
