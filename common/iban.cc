/*
 * Validates an IBAN after compacting it. The checks run in order: length, character set, shape of
 * the first four characters, known country code with its exact total length, and the mod-97 check
 * digits. The first rule that fails returns its German sentence; an empty string means every check
 * passed. The country table and the few codes listed after it in length_of together give the
 * expected length per country.
 */
#include "common/iban.h"

#include <array>
#include <cctype>
#include <utility>

namespace velkor {
namespace {

// Lengths of the national numbers, from the IBAN registry.
constexpr std::array<std::pair<std::string_view, int>, 84> kLengths{{
    {"AD", 24}, {"AE", 23}, {"AL", 28}, {"AT", 20}, {"AZ", 28}, {"BA", 20}, {"BE", 16}, {"BG", 22}, {"BH", 22},
    {"BI", 27}, {"BR", 29}, {"BY", 28}, {"CH", 21}, {"CR", 22}, {"CY", 28}, {"CZ", 24}, {"DE", 22}, {"DJ", 27},
    {"DK", 18}, {"DO", 28}, {"EE", 20}, {"EG", 29}, {"ES", 24}, {"FI", 18}, {"FK", 18}, {"FO", 18}, {"FR", 27},
    {"GB", 22}, {"GE", 22}, {"GI", 23}, {"GL", 18}, {"GR", 27}, {"GT", 28}, {"HR", 21}, {"HU", 28}, {"IE", 22},
    {"IL", 23}, {"IQ", 23}, {"IS", 26}, {"IT", 27}, {"JO", 30}, {"KW", 30}, {"KZ", 20}, {"LB", 28}, {"LC", 32},
    {"LI", 21}, {"LT", 20}, {"LU", 20}, {"LV", 21}, {"LY", 25}, {"MC", 27}, {"MD", 24}, {"ME", 22}, {"MK", 19},
    {"MN", 20}, {"MR", 27}, {"MT", 31}, {"MU", 30}, {"NI", 28}, {"NL", 18}, {"NO", 15}, {"OM", 23}, {"PK", 24},
    {"PL", 28}, {"PS", 29}, {"PT", 25}, {"QA", 29}, {"RO", 24}, {"RS", 22}, {"RU", 33}, {"SA", 24}, {"SC", 31},
    {"SD", 18}, {"SE", 24}, {"SI", 19}, {"SK", 24}, {"SM", 27}, {"SO", 23}, {"ST", 25}, {"SV", 28}, {"TL", 23},
    {"TN", 24}, {"TR", 26}, {"UA", 29},
}};

// Returns the expected length for a two-letter code, or 0 for an unknown code, which iban_problem
// turns into its own message. The table is searched linearly and the four codes after it are
// checked separately.
int length_of(std::string_view country) {
  for (const auto& [code, length] : kLengths)
    if (code == country) return length;
  if (country == "VA") return 22;
  if (country == "VG") return 24;
  if (country == "XK") return 20;
  if (country == "YE") return 30;
  return 0;
}

}  // namespace

std::string compact_iban(std::string_view text) {
  std::string out;
  for (const char c : text)
    if (!std::isspace(static_cast<unsigned char>(c)))
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string iban_problem(std::string_view text) {
  const std::string iban = compact_iban(text);
  // Five characters is the least that holds a country code, two check digits and one more
  // character; shorter text fails before anything is indexed.
  if (iban.size() < 5) return "Die IBAN ist zu kurz.";
  for (const char c : iban)
    if (!std::isalnum(static_cast<unsigned char>(c))) return "Die IBAN darf nur Buchstaben und Ziffern enthalten.";
  if (!std::isalpha(static_cast<unsigned char>(iban[0])) || !std::isalpha(static_cast<unsigned char>(iban[1])) ||
      !std::isdigit(static_cast<unsigned char>(iban[2])) || !std::isdigit(static_cast<unsigned char>(iban[3])))
    return "Eine IBAN beginnt mit dem Länderkürzel und zwei Prüfziffern, etwa „DE89…“.";
  const std::string country = iban.substr(0, 2);
  const int length = length_of(country);
  if (length == 0) return "Das Länderkürzel „" + country + "“ gibt es bei IBANs nicht.";
  // The length is compared with the whole compacted IBAN, country code and check digits included.
  // A German IBAN, for instance, must have 22 characters.
  if (static_cast<int>(iban.size()) != length)
    return "Eine IBAN aus " + country + " hat " + std::to_string(length) + " Stellen, diese hat " +
           std::to_string(iban.size()) + ".";
  // Country and check digits move to the end; letters count as 10…35; the number mod 97 is 1.
  int remainder = 0;
  // For example, "DE89370400440532013000" becomes "370400440532013000DE89".
  const std::string moved = iban.substr(4) + iban.substr(0, 4);
  for (const char c : moved) {
    const int value = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : c - 'A' + 10;
    // A letter stands for two decimal digits, so the remainder shifts by 100 instead of 10. With a
    // remainder of 5 and the letter D (13), it becomes 513 % 97 = 28. The remainder stays below
    // 97, so the intermediate value stays under 9735 and never overflows.
    remainder = (remainder * (value >= 10 ? 100 : 10) + value) % 97;
  }
  if (remainder != 1) return "Die Prüfziffern der IBAN stimmen nicht — bitte auf Tippfehler prüfen.";
  return {};
}

}  // namespace velkor
