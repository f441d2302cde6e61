// The e-invoice reader: an XML invoice (CII or UBL), or the invoice embedded in a
// hybrid PDF, becomes the e-invoice record, the extraction record for the expense form,
// the tax category and the findings — exactly, without AI. PDFs are opened elsewhere
// (in the reading child process); this reader gets their embedded files.
// Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "books/receipts/einvoice_findings.h"
#include "books/receipts/einvoice_record.h"
#include "common/result.h"

namespace velkor::books::receipts {

inline constexpr size_t kMaxReceiptBytes = 8u * 1024 * 1024;

struct EInvoiceReading {
  EInvoice rechnung;
  std::string anhang;  // name of the PDF attachment that was read; "" for bare XML
  Extraction extraktion;
  std::string steuerkategorie;
  std::vector<std::string> auffaelligkeiten;
};

// One embedded file of a PDF, its stream already decoded.
struct EmbeddedFile {
  std::string name;
  std::string bytes;
  std::string af_relationship;
};

bool is_pdf_file(std::string_view name, std::string_view mime);
bool is_xml_file(std::string_view name, std::string_view mime);

// Refuses files above 8 MiB, worded for a PDF or an XML ("beleg_zu_gross").
Status check_receipt_size(size_t bytes, bool pdf);

// "cii", "ubl" or "" from the first 4,000 characters.
std::string recognise_syntax(std::string_view text);

// Reads one XML invoice. Errors ("keine_erechnung", "kein_xml") carry the German texts
// the person sees; findings are never errors.
Result<EInvoiceReading> read_einvoice_xml(std::string_view xml, const AreaFacts& area);

// Chooses the invoice among a PDF's embedded files (factur-x.xml, zugferd-invoice.xml,
// xrechnung.xml, cii.xml by name first, else the first that is an invoice) and reads it.
// Error "keine_erechnung" when none is one.
Result<EInvoiceReading> read_embedded_einvoice(const std::vector<EmbeddedFile>& files, const AreaFacts& area);

// "Dieses PDF enthält keine eingebettete E-Rechnung …", shared with the scan path.
extern const char* const kNoEmbeddedInvoice;

}  // namespace velkor::books::receipts
