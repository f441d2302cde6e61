// Cleaning of printed text and the print form of decimals. The fonts hold no
// pictographs or box-drawing symbols, so those are removed rather than printed as
// empty boxes; the typographic minus and the narrow no-break space become their
// plain twins for the same reason.
#include <cstdint>

#include "sales/documents/engine/number_text.h"
#include "sales/pdf/layout.h"

namespace velkor::sales::pdf {
namespace {

// Decodes one UTF-8 sequence at text[i]. Returns the code point and advances i, or
// returns -1 and advances i by one byte for an invalid, overlong or truncated sequence.
int32_t next_code_point(std::string_view text, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  int len = 0;
  int32_t cp = 0;
  if (b0 < 0x80) {
    ++i;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    cp = b0 & 0x07;
  } else {
    ++i;
    return -1;
  }
  if (i + len > text.size()) {
    ++i;
    return -1;
  }
  for (int k = 1; k < len; ++k) {
    const unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return -1;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  static constexpr int32_t kMinForLength[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMinForLength[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return -1;
  }
  i += len;
  return cp;
}

bool is_removed(int32_t cp) {
  if (cp < 0x20) return cp != '\n';  // tabs are turned into blanks before this check
  if (cp >= 0x7F && cp <= 0x9F) return true;
  return (cp >= 0x1F000 && cp <= 0x1FAFF) || (cp >= 0x2190 && cp <= 0x21FF) || (cp >= 0x2500 && cp <= 0x25FF) ||
         (cp >= 0x2600 && cp <= 0x27BF) || (cp >= 0x2B00 && cp <= 0x2BFF) || (cp >= 0xFE00 && cp <= 0xFE0F) ||
         cp == 0x200D;
}

void append_utf8(std::string& out, int32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::string clean_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    int32_t cp = next_code_point(text, i);
    if (cp < 0) continue;
    if (cp == 0x2212) cp = '-';
    if (cp == 0x202F || cp == '\t') cp = ' ';  // a tab would otherwise glue two words
    if (cp == '\r') {
      // "\r\n" keeps its "\n"; a lone "\r" is an old-style line break.
      if (i < text.size() && text[i] == '\n') continue;
      cp = '\n';
    }
    if (is_removed(cp)) continue;
    append_utf8(out, cp);
  }
  return out;
}

std::string print_decimal(std::string_view decimal_text) {
  auto parsed = documents::engine::parse_number_text(decimal_text, "Zahl");
  if (!parsed) return std::string(decimal_text);
  std::string text = documents::engine::number_text(decimal::round_to(*parsed, 2));
  const size_t point = text.find('.');
  if (point == std::string::npos) return text;
  std::string decimals = text.substr(point + 1);
  decimals.resize(2, '0');
  return text.substr(0, point) + "," + decimals;
}

}  // namespace velkor::sales::pdf
