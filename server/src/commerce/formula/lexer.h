// The formula language's tokens. Internal to the formula folder; callers use
// formula.h. Pure; thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/decimal/decimal.h"
#include "common/result.h"

namespace velkor::commerce {

enum class TokenKind { kNumber, kName, kOpen, kClose, kSemicolon, kOperator };

struct Token {
  TokenKind kind;
  std::string text;         // the operator ("<="), the trimmed name, or the number as written
  decimal::Decimal number;  // kNumber only
  size_t offset;            // byte offset in the formula, for the log
};

// Splits a formula body (without the leading "=") into tokens, skipping white
// space. Errors: unclosed_bracket, not_a_number, unknown_character.
Result<std::vector<Token>> tokenize(std::string_view body);

}  // namespace velkor::commerce
