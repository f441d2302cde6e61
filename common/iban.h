// International bank account numbers (ISO 13616): the length each country gives its
// numbers and the two check digits (mod 97). Pure functions.
#pragma once

#include <string>
#include <string_view>

namespace velkor {

// Without blanks, upper case: "DE89 3704 …" → "DE893704…".
std::string compact_iban(std::string_view text);

// Empty when the text is a valid IBAN (blanks and case do not matter), else a German
// sentence naming what is wrong.
std::string iban_problem(std::string_view text);

}  // namespace velkor
