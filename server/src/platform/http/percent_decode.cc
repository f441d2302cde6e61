/*
 * Decodes each "%XX" into one byte (hi*16+lo, so "%2F" gives 47, the byte '/') and copies all
 * other bytes as they are; the first '%' without two hex digits after it fails the whole call.
 */
#include "platform/http/percent_decode.h"

#include "common/encoding.h"

namespace velkor::http {
Result<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    int hi = i + 1 < text.size() ? hex_digit_value(text[i + 1]) : -1;
    int lo = i + 2 < text.size() ? hex_digit_value(text[i + 2]) : -1;
    if (hi < 0 || lo < 0) {
      std::string seq(text.substr(i, 3));
      return make_error("bad_percent_escape", "Ungültige Prozent-Kodierung „" + seq + "“.",
                        "percent escape at offset " + std::to_string(i));
    }
    out += static_cast<char>(hi * 16 + lo);
    // Skips both digits so the decoded byte is never read again: "%2525" gives "%25".
    i += 2;
  }
  return out;
}

}  // namespace velkor::http
