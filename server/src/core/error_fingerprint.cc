/*
 * Computes the text normalisation and the fingerprint that the error book uses to group reports.
 * Texts are decoded from UTF-8 into wide strings, so the regex bounds count characters, then run
 * through five replacements in a fixed order and encoded back. The fingerprint joins source, place
 * and the normalised text with "|", trims Unicode spaces at both ends and stops at 160 UTF-16
 * units.
 */
#include "core/error_fingerprint.h"

#include <regex>

namespace velkor::core {
namespace {

// Matching runs on code points, so that "up to 80 characters" counts characters, not bytes.
std::u32string to_u32(std::string_view s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    // The lead byte sets the length: 0xxxxxxx means one byte, 110xxxxx two, 1110xxxx three and
    // 11110xxx four. Any other byte is taken alone as its own value.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    // A sequence cut off by the end of the input becomes a single U+FFFD, and decoding resumes at
    // the next byte.
    if (i + static_cast<size_t>(len) > s.size()) len = 1, cp = 0xFFFD;
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0x3F);
    out.push_back(cp);
    i += static_cast<size_t>(len);
  }
  return out;
}

// Encodes each wide character as one to four UTF-8 bytes according to its code point range; for
// example U+2026 (…) lies below 0x10000 and gives three bytes.
std::string to_utf8(const std::wstring& s) {
  std::string out;
  for (wchar_t wc : s) {
    auto cp = static_cast<char32_t>(wc);
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::wstring wide(std::string_view s) {
  std::u32string u = to_u32(s);
  return std::wstring(u.begin(), u.end());
}

bool is_space(wchar_t c) {
  return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\v' || c == L'\f' || c == 0xA0 || c == 0xFEFF ||
         c == 0x2028 || c == 0x2029 || c == 0x3000 || (c >= 0x2000 && c <= 0x200A);
}

}  // namespace

std::string normalise_error_text(std::string_view text) {
  static const std::wregex kUuid(L"[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}");
  static const std::wregex kDateTime(
      L"[0-9]{4}-[0-9]{2}-[0-9]{2}[T "
      L"][0-9]{2}:[0-9]{2}(?::[0-9]{2}(?:[.,][0-9]+)?)?(?:Z|[+-][0-9]{2}(?::?[0-9]{2})?)?");
  static const std::wregex kNumber(L"[0-9]+");
  static const std::wregex kDoubleQuoted(L"\"[^\"\\n]{0,80}\"");
  static const std::wregex kSingleQuoted(L"'[^'\\n]{0,80}'");
  std::wstring s = wide(text);
  // The order matters here. UUIDs and date-times are replaced before digit runs, or their digits
  // would already be <n> pieces and never match as a whole. Quotes come last, so a quoted "12"
  // first becomes "<n>" and then "…".
  s = std::regex_replace(s, kUuid, L"<id>");
  s = std::regex_replace(s, kDateTime, L"<zeit>");
  s = std::regex_replace(s, kNumber, L"<n>");
  s = std::regex_replace(s, kDoubleQuoted, L"\"\u2026\"");
  s = std::regex_replace(s, kSingleQuoted, L"'\u2026'");
  return to_utf8(s);
}

std::string error_fingerprint(std::string_view source, std::string_view place, std::string_view text) {
  std::wstring s = wide(std::string(source) + "|" + std::string(place) + "|" + normalise_error_text(text));
  size_t begin = 0, end = s.size();
  while (begin < end && is_space(s[begin])) ++begin;
  while (end > begin && is_space(s[end - 1])) --end;
  // The page cuts at 160 UTF-16 units; a character outside the basic plane takes two.
  std::wstring cut;
  size_t units = 0;
  for (size_t i = begin; i < end; ++i) {
    // A code point above U+FFFF counts as two units, like a surrogate pair on the page. The loop
    // stops before any character that would pass 160 units, so a two-unit character starting at
    // unit 160 is dropped, not split.
    size_t need = static_cast<char32_t>(s[i]) > 0xFFFF ? 2 : 1;
    if (units + need > 160) break;
    units += need;
    cut.push_back(s[i]);
  }
  return to_utf8(cut);
}

}  // namespace velkor::core
