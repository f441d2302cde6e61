/*
 * Converts the UTF-8 text to an ICU UnicodeString, applies ICU's default case folding and converts
 * the result back to UTF-8.
 */
#include "common/text_case.h"

#include <unicode/unistr.h>

namespace velkor {

std::string fold_case(std::string_view utf8) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  u.foldCase();
  std::string out;
  u.toUTF8String(out);
  return out;
}

}  // namespace velkor
