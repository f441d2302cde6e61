/*
 * Scans a formula body once, left to right, skipping white space and emitting tokens with their
 * byte offsets: single punctuation, comparison operators of one or two characters, bracketed
 * names, numbers and bare names. The first part it cannot read ends the scan with an error.
 */
#include "commerce/formula/lexer.h"

#include "commerce/formula/formula_errors.h"
#include "common/decimal/decimal_text.h"
#include "common/decimal/white_space.h"

namespace velkor::commerce {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Length of a letter that may start a name (A–Z, a–z, Ä, Ö, Ü, ä, ö, ü, ß, "_"), or 0.
size_t letter_length(std::string_view s) {
  // Umlauts are matched by their UTF-8 bytes and return 2; any other non-ASCII letter returns 0
  // and ends as an unknown character.
  const char c = s[0];
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') return 1;
  for (std::string_view umlaut : {"Ä", "Ö", "Ü", "ä", "ö", "ü", "ß"})
    if (s.starts_with(umlaut)) return umlaut.size();
  return 0;
}

// The whole UTF-8 character at the start of `s` for the error text; a byte that
// starts no valid character is shown as U+FFFD so the message stays valid UTF-8.
std::string first_character(std::string_view s) {
  const auto lead = static_cast<unsigned char>(s[0]);
  // Lead bytes 0xC2–0xDF start two bytes, 0xE0–0xEF three and 0xF0–0xF4 four; 0x80–0xC1 and above
  // 0xF4 start none.
  size_t n = lead < 0x80                   ? 1
             : lead >= 0xC2 && lead < 0xE0 ? 2
             : lead >= 0xE0 && lead < 0xF0 ? 3
             : lead >= 0xF0 && lead < 0xF5 ? 4
                                           : 0;
  // A sequence cut short by the end of the text or by a byte outside 0x80–0xBF is replaced too.
  if (n == 0 || n > s.size()) return "\xEF\xBF\xBD";
  for (size_t i = 1; i < n; ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return "\xEF\xBF\xBD";
  return std::string(s.substr(0, n));
}

}  // namespace

Result<std::vector<Token>> tokenize(std::string_view body) {
  std::vector<Token> tokens;
  size_t i = 0;
  auto add = [&](TokenKind kind, std::string text, size_t at) {
    tokens.push_back(Token{kind, std::move(text), decimal::Decimal(), at});
  };
  while (i < body.size()) {
    if (size_t n = decimal::white_space_length(body.substr(i))) {
      i += n;
      continue;
    }
    const size_t start = i;
    const char c = body[i];
    if (c == '(' || c == ')' || c == ';') {
      add(c == '(' ? TokenKind::kOpen : c == ')' ? TokenKind::kClose : TokenKind::kSemicolon, std::string(1, c), start);
      ++i;
    } else if (c == '<' || c == '>') {
      // "<=", ">=" and "<>" become one token; "><" gives ">" then "<".
      const bool two = i + 1 < body.size() && (body[i + 1] == '=' || (c == '<' && body[i + 1] == '>'));
      i += two ? 2 : 1;
      add(TokenKind::kOperator, std::string(body.substr(start, i - start)), start);
    } else if (c == '+' || c == '-' || c == '*' || c == '/' || c == '=') {
      // A lone "=" is the equality comparison.
      add(TokenKind::kOperator, std::string(1, c), start);
      ++i;
    } else if (c == '[') {
      // The first "]" ends the name, so a bracketed name can hold spaces and operators but no "]";
      // its content is trimmed.
      const size_t close = body.find(']', i + 1);
      if (close == std::string_view::npos) return formula_errors::unclosed_bracket();
      add(TokenKind::kName, std::string(decimal::trim_white_space(body.substr(i + 1, close - i - 1))), start);
      i = close + 1;
    } else if (is_digit(c)) {
      while (i < body.size() && (is_digit(body[i]) || body[i] == '.' || body[i] == ',')) ++i;
      const std::string_view text = body.substr(start, i - start);
      auto number = decimal::parse_decimal(text);
      if (!number) return formula_errors::not_a_number(text);
      tokens.push_back(Token{TokenKind::kNumber, std::string(text), std::move(*number), start});
    } else if (size_t n = letter_length(body.substr(i))) {
      i += n;
      // After the first letter, letters, digits and "." continue a name, but white space ends it,
      // so a name with spaces needs brackets.
      while (i < body.size()) {
        if (is_digit(body[i]) || body[i] == '.') {
          ++i;
        } else if (size_t m = letter_length(body.substr(i))) {
          i += m;
        } else {
          break;
        }
      }
      add(TokenKind::kName, std::string(body.substr(start, i - start)), start);
    } else {
      // Any other character, such as ":" or "#", stops the scan.
      return formula_errors::unknown_character(first_character(body.substr(i)));
    }
  }
  return tokens;
}

}  // namespace velkor::commerce
