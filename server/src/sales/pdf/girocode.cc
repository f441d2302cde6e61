/*
 * Builds the text of the credit-transfer QR code and encodes it with libqrencode. girocode_payload
 * cleans each field: one line, trimmed, cut by characters, with IBAN and BIC compacted and
 * upper-cased. It checks name, IBAN and amount, then joins the fixed field sequence with LF.
 * qr_symbol turns any text into a module grid the caller can draw.
 */
#include "sales/pdf/girocode.h"

#include <qrencode.h>

#include <cctype>
#include <memory>

namespace velkor::sales::pdf {
namespace {

// The first `max` characters of a UTF-8 text, never splitting one.
std::string cut_characters(const std::string& text, size_t max) {
  // Only lead bytes are counted, so the cut falls before the lead byte of character max+1. For 80
  // two-byte "ä" and max 70 it returns the first 140 bytes.
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) == 0x80) continue;  // continuation byte
    if (count == max) return text.substr(0, i);
    ++count;
  }
  return text;
}

// Line breaks inside a field would shift every following field.
std::string one_line(const std::string& text) {
  std::string out;
  for (char c : text) out += (c == '\n' || c == '\r') ? ' ' : c;
  // Only spaces are trimmed, after line breaks have become spaces; an all-space text becomes
  // empty, which girocode_payload then refuses as a name or ignores as a reference.
  const size_t a = out.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return out.substr(a, out.find_last_not_of(' ') - a + 1);
}

std::string compact_upper(const std::string& text) {
  std::string out;
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c)))
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

Result<std::string> girocode_payload(const TransferRequest& r) {
  const std::string name = cut_characters(one_line(r.name), 70);
  const std::string iban = compact_upper(r.iban);
  if (name.empty()) return make_error("girocode", "Für den Zahlcode fehlt der Kontoinhaber.");
  if (iban.empty()) return make_error("girocode", "Für den Zahlcode fehlt die IBAN.");
  if (r.amount_cents < 1 || r.amount_cents > 99'999'999'999)
    return make_error("girocode", "Der Betrag passt nicht in einen Zahlcode.");
  // Cents are padded to two digits: 11900 gives "EUR119.00" and 1 gives "EUR0.01".
  const std::string cents = std::to_string(r.amount_cents % 100);
  const std::string amount =
      "EUR" + std::to_string(r.amount_cents / 100) + "." + (cents.size() == 1 ? "0" + cents : cents);
  // Service tag, version, character set 1 = UTF-8, identification, BIC, name, IBAN,
  // amount, purpose, structured reference, unstructured reference.
  const std::string lines[] = {"BCD",
                               "002",
                               "1",
                               "SCT",
                               compact_upper(r.bic),
                               name,
                               iban,
                               amount,
                               "",
                               "",
                               cut_characters(one_line(r.reference), 140)};
  std::string out;
  for (const std::string& line : lines) {
    if (!out.empty()) out += '\n';
    out += line;
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

Result<QrSymbol> qr_symbol(const std::string& text) {
  // Version 0 lets libqrencode pick the smallest symbol that holds the text. A null result means
  // the text did not fit or encoding failed; the unique_ptr frees the code on every path.
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M),
                                                       &QRcode_free);
  if (!code) return make_error("girocode", "Der Zahlcode ließ sich nicht erzeugen.");
  QrSymbol symbol;
  symbol.size = code->width;
  symbol.dark.resize(static_cast<size_t>(code->width) * static_cast<size_t>(code->width));
  // Bit 0 of each libqrencode module byte marks a dark module; the other bits are ignored.
  for (size_t i = 0; i < symbol.dark.size(); ++i) symbol.dark[i] = (code->data[i] & 1) != 0;
  return symbol;
}

}  // namespace velkor::sales::pdf
