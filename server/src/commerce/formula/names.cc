/*
 * Builds the comparison key under which names in formulas, rows and caller values are matched. The
 * name is trimmed first. Pure ASCII text is lower-cased byte by byte; any other text is
 * lower-cased by ICU under the root locale.
 */
#include "commerce/formula/names.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "common/decimal/white_space.h"

namespace velkor::commerce {

std::string fold_name(std::string_view name) {
  name = decimal::trim_white_space(name);
  // Every byte is below 0x80, so the text is ASCII and only A–Z need to change.
  if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string out(name);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  // The root locale lower-cases the same way everywhere (no Turkish dotless i).
  icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
  std::string out;
  // toLower changes text in place, and toUTF8String appends to out, which starts empty.
  text.toLower(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

}  // namespace velkor::commerce
