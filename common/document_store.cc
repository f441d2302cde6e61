/*
 * Builds the names the document store uses and the German size display. safe_file_name folds a
 * name to ASCII with ICU, storage_key joins the area id, the UUID prefix and that name, and
 * format_file_size scales bytes by 1024.
 */
#include "common/document_store.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cstdio>

namespace velkor {

std::string safe_file_name(std::string_view name) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  // fromUTF8 turns each invalid byte sequence into U+FFFD, which becomes "_" below.
  icu::UnicodeString source =
      icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
  icu::UnicodeString decomposed = U_SUCCESS(status) ? nfd->normalize(source, status) : source;
  // If normalization fails, the undecomposed text is used, so accented letters then become "_"
  // instead of their base letter.
  if (U_FAILURE(status)) decomposed = source;

  std::string out;
  // The limit counts output characters. Dropped marks do not count, and a character outside the
  // BMP takes two UTF-16 units but still yields one "_".
  for (int32_t i = 0; i < decomposed.length() && out.size() < 100;) {
    UChar32 c = decomposed.char32At(i);
    i += U16_LENGTH(c);
    if (u_charType(c) == U_NON_SPACING_MARK) continue;
    bool keep =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    out.push_back(keep ? static_cast<char>(c) : '_');
  }
  return out;
}

std::string storage_key(std::string_view area_id, std::string_view uuid, std::string_view file_name) {
  std::string key(area_id);
  key += '/';
  key += uuid.substr(0, 8);
  key += '-';
  key += safe_file_name(file_name);
  return key;
}

std::string format_file_size(std::optional<int64_t> bytes) {
  if (!bytes || *bytes < 0) return "—";
  static constexpr const char* kUnits[] = {"B", "KB", "MB", "GB"};
  double value = static_cast<double>(*bytes);
  int unit = 0;
  // GB is the top unit, so 5000 GB stays "5000,0 GB".
  while (value >= 1024 && unit < 3) {
    value /= 1024;
    ++unit;
  }
  char buf[64];
  if (unit == 0) {
    std::snprintf(buf, sizeof buf, "%.0f B", value);
  } else {
    std::snprintf(buf, sizeof buf, "%.1f %s", value, kUnits[unit]);
    for (char* p = buf; *p; ++p)
      if (*p == '.') *p = ',';
  }
  return buf;
}

}  // namespace velkor
