// The payment code printed on open invoices: the European credit-transfer QR code
// (service tag BCD, version 002, UTF-8). A banking app that scans it fills in the
// transfer: recipient, IBAN, optional BIC, amount and the invoice number as reference.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace velkor::sales::pdf {

struct TransferRequest {
  std::string name;       // account holder; cut to 70 characters
  std::string iban;       // spaces allowed, any case
  std::string bic;        // optional in version 002
  int64_t amount_cents;   // 1 … 99 999 999 999
  std::string reference;  // unstructured remittance text (the document number); cut to 140 characters
};

// The code's text, lines joined by LF without a trailing one. Errors ("girocode"):
// no name, no IBAN, an amount out of range.
Result<std::string> girocode_payload(const TransferRequest& request);

// The QR symbol of a text at error correction level M: a square of modules, row by
// row, true for dark. Errors ("girocode") when the text does not fit a symbol.
struct QrSymbol {
  int size = 0;
  std::vector<bool> dark;  // size × size
  bool at(int x, int y) const { return dark[static_cast<size_t>(y) * static_cast<size_t>(size) + x]; }
};
Result<QrSymbol> qr_symbol(const std::string& text);

}  // namespace velkor::sales::pdf
