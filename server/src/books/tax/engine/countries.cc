/*
 * Normalises country codes and sorts a counterparty into Germany, another EU member state, a third
 * country or unknown. classify_country asks counterparty_country for a code: the written country
 * wins, and the first two letters of the VAT id are the fallback. It then tests EU membership by
 * looking the code up in the 27-row rate table through eu_standard_rate. normalize_country trims,
 * upper-cases and reads EL as GR, so Greek VAT ids land on the GR row.
 */
#include "books/tax/engine/countries.h"

#include <array>
#include <cctype>
#include <utility>

namespace velkor::books::tax {
namespace {

// Standard rates of the member states, July 2026.
constexpr std::array<std::pair<std::string_view, double>, 27> kMemberStates{{
    {"AT", 20},   {"BE", 21}, {"BG", 20}, {"CY", 19}, {"CZ", 21}, {"DE", 19}, {"DK", 25}, {"EE", 24}, {"ES", 21},
    {"FI", 25.5}, {"FR", 20}, {"GR", 24}, {"HR", 25}, {"HU", 27}, {"IE", 23}, {"IT", 22}, {"LT", 21}, {"LU", 17},
    {"LV", 21},   {"MT", 18}, {"NL", 21}, {"PL", 23}, {"PT", 23}, {"RO", 21}, {"SE", 25}, {"SI", 22}, {"SK", 23},
}};

// Trims whitespace at both ends, then upper-cases byte by byte. The unsigned char casts keep
// isspace and toupper defined for bytes above 127. Input that is all whitespace yields "".
std::string trimmed_upper(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  std::string out;
  for (size_t i = b; i < e; ++i) out += static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
  return out;
}

}  // namespace

// Unknown, and any value outside the four cases, falls through to "UNBEKANNT".
const char* country_class_key(CountryClass c) {
  switch (c) {
    case CountryClass::De:
      return "DE";
    case CountryClass::Eu:
      return "EU";
    case CountryClass::Third:
      return "DRITTLAND";
    case CountryClass::Unknown:
      break;
  }
  return "UNBEKANNT";
}

// A linear scan after normalising, so " el " finds the GR row and returns 24.
std::optional<double> eu_standard_rate(std::string_view country) {
  const std::string c = normalize_country(country);
  for (const auto& [code, rate] : kMemberStates)
    if (code == c) return rate;
  return std::nullopt;
}

std::string normalize_country(std::string_view country) {
  std::string c = trimmed_upper(country);
  return c == "EL" ? "GR" : c;
}

std::string counterparty_country(std::string_view country, std::string_view vat_id) {
  std::string c = normalize_country(country);
  // A non-empty written country is used even when the VAT id starts with a different prefix.
  if (!c.empty()) return c;
  const std::string id = trimmed_upper(vat_id);
  // The prefix counts only when both first characters are letters: "de123" gives "DE", while
  // "12345" or "D1" gives "".
  if (id.size() >= 2 && std::isalpha(static_cast<unsigned char>(id[0])) &&
      std::isalpha(static_cast<unsigned char>(id[1])))
    return normalize_country(id.substr(0, 2));
  return "";
}

CountryClass classify_country(std::string_view country, std::string_view vat_id) {
  const std::string c = counterparty_country(country, vat_id);
  if (c.empty()) return CountryClass::Unknown;
  if (c == "DE") return CountryClass::De;
  // DE is tested before the table because DE also has a member-state row; without that order
  // Germany would classify as Eu.
  if (eu_standard_rate(c)) return CountryClass::Eu;
  return CountryClass::Third;
}

}  // namespace velkor::books::tax
