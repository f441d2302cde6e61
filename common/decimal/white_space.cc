#include "common/decimal/white_space.h"

namespace velkor::decimal {

size_t white_space_length(std::string_view s) {
  if (s.empty()) return 0;
  unsigned char c = static_cast<unsigned char>(s[0]);
  if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') return 1;
  if (c < 0xC2) return 0;
  if (s.starts_with("\xC2\xA0")) return 2;  // no-break space
  // Narrow no-break, thin, punctuation, figure, en and em space, ideographic space, BOM.
  for (std::string_view u : {"\xE2\x80\xAF", "\xE2\x80\x89", "\xE2\x80\x88", "\xE2\x80\x87", "\xE2\x80\x82",
                             "\xE2\x80\x83", "\xE3\x80\x80", "\xEF\xBB\xBF"})
    if (s.starts_with(u)) return u.size();
  return 0;
}

std::string_view trim_white_space(std::string_view s) {
  while (size_t n = white_space_length(s)) s.remove_prefix(n);
  // Trailing: step back over whole characters; every space above is at most 3 bytes.
  for (bool trimmed = true; trimmed && !s.empty();) {
    trimmed = false;
    for (size_t n = 1; n <= 3 && n <= s.size(); ++n) {
      if (white_space_length(s.substr(s.size() - n)) == n) {
        s.remove_suffix(n);
        trimmed = true;
        break;
      }
    }
  }
  return s;
}

}  // namespace velkor::decimal
