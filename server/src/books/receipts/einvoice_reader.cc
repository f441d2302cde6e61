/*
 * Turns an XML e-invoice, or one picked from a PDF's embedded files, into an EInvoiceReading.
 * recognise_syntax checks the opening text for CII or UBL markers and turns away anything else
 * before parsing. read_einvoice_xml then parses with pugixml and lets the root element's local
 * name pick read_cii or read_ubl. It gathers document and area findings, derives the tax category
 * and builds the form's Extraction from the record. read_embedded_einvoice picks one embedded file
 * by well-known name, else the first recognised one, passes it to read_einvoice_xml and records
 * its name.
 */
#include "books/receipts/einvoice_reader.h"

#include <cstdio>
#include <pugixml.hpp>
#include <regex>

#include "books/receipts/einvoice_values.h"
#include "books/receipts/syntax_readers.h"
#include "books/receipts/xml_local.h"

namespace velkor::books::receipts {

const char* const kNoEmbeddedInvoice =
    "Dieses PDF enthält keine eingebettete E-Rechnung — es ist vermutlich ein gescannter oder gedruckter Beleg. "
    "Bitte die Werte von Hand eintragen.";

namespace {

// The size check comes first so substr never gets a start past the end; only the tail is lowered,
// so `suffix` must already be lower case.
bool ends_with_ci(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && ascii_lower(s.substr(s.size() - suffix.size())) == suffix;
}

// Divides by 2^20 and keeps one decimal, then turns the point into a comma for the German message:
// 9 * 1024 * 1024 bytes gives "9.0", then "9,0".
std::string megabytes(size_t bytes) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(bytes) / (1024.0 * 1024.0));
  std::string s(buf);
  for (char& c : s)
    if (c == '.') c = ',';
  return s;
}

// The root element: the first element child of the document.
pugi::xml_node root_element(const pugi::xml_document& doc) {
  // Skips the XML declaration, comments and processing instructions that pugixml keeps as siblings
  // before the root; gives a null node when the document has no element.
  for (auto n = doc.first_child(); n; n = n.next_sibling())
    if (n.type() == pugi::node_element) return n;
  return {};
}

// konfidenz is fixed at 1 because every value is read from the XML, not guessed. steuersatz is set
// only when dominant_group returns an index; a negative result leaves it empty.
Extraction extraction_of(const EInvoice& inv, const std::vector<std::string>& findings) {
  Extraction e;
  e.lieferant = inv.verkaeufer.name;
  e.rechnungsnummer = inv.nummer;
  e.datum = inv.leistungsdatum ? inv.leistungsdatum : inv.datum;
  e.rechnungsdatum = inv.datum;
  e.brutto_cent = inv.brutto_cent;
  e.steuer_cent = inv.steuer_cent;
  if (const int d = dominant_group(inv); d >= 0) e.steuersatz = inv.steuergruppen[d].steuersatz_prozent;
  e.faellig_am = inv.faellig_am;
  e.konfidenz = 1;
  e.quelle = "erechnung";
  e.auffaelligkeiten = findings;
  e.iban = inv.iban;
  e.lieferant_ust_id = inv.verkaeufer.ust_id;
  e.lieferant_land = inv.verkaeufer.land;
  e.steuernummer = inv.verkaeufer.steuernummer;
  return e;
}

}  // namespace

bool is_pdf_file(std::string_view name, std::string_view mime) {
  // The file name or the MIME type alone is enough; both are compared case-insensitively.
  return ends_with_ci(name, ".pdf") || ascii_lower(mime) == "application/pdf";
}

bool is_xml_file(std::string_view name, std::string_view mime) {
  const std::string m = ascii_lower(mime);
  return ends_with_ci(name, ".xml") || m == "text/xml" || m == "application/xml";
}

Status check_receipt_size(size_t bytes, bool pdf) {
  // The limit is inclusive: exactly kMaxReceiptBytes passes. The error detail carries the raw byte
  // count for logs, while the message carries the rounded megabytes.
  if (bytes <= kMaxReceiptBytes) return ok_status();
  const std::string head = "Die Datei ist " + megabytes(bytes) + " MB groß und damit zu groß zum Einlesen. ";
  return make_error("beleg_zu_gross",
                    head + (pdf ? "Bitte die Werte von Hand eintragen — der Beleg ist gespeichert."
                                : "Eine E-Rechnung ist wenige Kilobyte klein; das hier ist vermutlich etwas anderes."),
                    std::to_string(bytes) + " bytes");
}

std::string recognise_syntax(std::string_view text) {
  // UTF-16 and UTF-32 files carry zero bytes between the letters; without them the
  // markers read the same as in UTF-8.
  std::string head;
  // The 4,000 limit counts kept characters, so a UTF-16 file contributes about 8,000 bytes of
  // input.
  for (size_t i = 0; i < text.size() && head.size() < 4000; ++i)
    if (text[i] != '\0') head.push_back(text[i]);
  const std::string lower = ascii_lower(head);
  // CII is tested first. The lowered copy makes the two namespace checks case-insensitive, while
  // the regex below runs on the unlowered head.
  if (lower.find("crossindustryinvoice") != std::string::npos) return "cii";
  if (lower.find("oasis:names:specification:ubl") != std::string::npos) return "ubl";
  // Matches an Invoice or CreditNote start tag with any or no prefix; the tag name must be
  // followed by whitespace, '>' or '/', so "<InvoiceLine" does not match. Static, so it is
  // compiled once.
  static const std::regex kRoot(R"(<([A-Za-z_][\w.\-]*:)?(Invoice|CreditNote)[\s>/])");
  if (std::regex_search(head, kRoot)) return "ubl";
  return {};
}

Result<EInvoiceReading> read_einvoice_xml(std::string_view xml_text, const AreaFacts& area) {
  const std::string syntax = recognise_syntax(xml_text);
  if (syntax.empty())
    return make_error("keine_erechnung",
                      "Das ist keine E-Rechnung nach EN 16931 — weder CrossIndustryInvoice (ZUGFeRD/Factur-X) noch "
                      "UBL (XRechnung).");
  pugi::xml_document doc;
  // pugixml reads no DTD and expands no declared entity; the encoding comes from the
  // byte-order mark or the declaration.
  const auto parsed = doc.load_buffer(xml_text.data(), xml_text.size(), pugi::parse_default & ~pugi::parse_doctype,
                                      pugi::encoding_auto);
  if (!parsed)
    return make_error("kein_xml", std::string("Die Datei ist kein gültiges XML: ") + parsed.description(),
                      "offset " + std::to_string(parsed.offset));
  const auto root = root_element(doc);
  EInvoice inv;
  // The root element decides the reader; the detected syntax only gates entry. A root of Invoice
  // or CreditNote goes to read_ubl even when CII markers were seen, and a CrossIndustryInvoice
  // root still reaches read_cii when the detection said "ubl".
  if (syntax == "cii" && xml::local_name_is(root, "CrossIndustryInvoice")) {
    inv = read_cii(root);
  } else if (xml::local_name_is(root, "Invoice") || xml::local_name_is(root, "CreditNote")) {
    inv = read_ubl(root);
  } else if (xml::local_name_is(root, "CrossIndustryInvoice")) {
    inv = read_cii(root);
  } else {
    return make_error("keine_erechnung",
                      "Das ist keine E-Rechnung nach EN 16931 — weder CrossIndustryInvoice (ZUGFeRD/Factur-X) noch "
                      "UBL (XRechnung).",
                      std::string("root ") + root.name());
  }
  EInvoiceReading r;
  // Document findings come first and area findings after. The list is copied into inv so the
  // stored record carries it too.
  r.auffaelligkeiten = document_findings(inv);
  for (auto& f : area_findings(inv, area)) r.auffaelligkeiten.push_back(std::move(f));
  inv.auffaelligkeiten = r.auffaelligkeiten;
  r.steuerkategorie = tax_category(inv, area.german_rates);
  // Must run before inv is moved into r.rechnung on the next line.
  r.extraktion = extraction_of(inv, r.auffaelligkeiten);
  r.rechnung = std::move(inv);
  return r;
}

Result<EInvoiceReading> read_embedded_einvoice(const std::vector<EmbeddedFile>& files, const AreaFacts& area) {
  const EmbeddedFile* chosen = nullptr;
  const EmbeddedFile* first = nullptr;
  for (const auto& f : files) {
    // Files with no recognised syntax are dropped before the name check, so a well-known name
    // alone never selects a file.
    if (recognise_syntax(f.bytes).empty()) continue;
    if (!first) first = &f;
    const std::string name = ascii_lower(f.name);
    // Exact lower-cased names. The first file with such a name wins and ends the scan, even when a
    // recognised file came earlier.
    if (name == "factur-x.xml" || name == "zugferd-invoice.xml" || name == "xrechnung.xml" || name == "cii.xml") {
      chosen = &f;
      break;
    }
  }
  if (!chosen) chosen = first;
  if (!chosen) return make_error("keine_erechnung", kNoEmbeddedInvoice);
  // An error in the chosen file is returned as is; the remaining embedded files are not tried.
  auto read = read_einvoice_xml(chosen->bytes, area);
  if (!read) return read.error();
  EInvoiceReading r = std::move(read).value();
  // The name is kept as written in the PDF, not lower-cased.
  r.anhang = chosen->name;
  return r;
}

}  // namespace velkor::books::receipts
