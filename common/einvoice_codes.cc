/*
 * Maps the program's tax categories, unit names and country names to e-invoice codes, and maps
 * e-invoice codes back to purchase categories and document kinds. Input is normalized before
 * lookup: trim strips ASCII blanks at the ends, and compact_upper removes blanks everywhere and
 * uppercases ASCII letters. The unit and country tables are scanned in order, so the first
 * matching entry wins. Unmatched input falls back to a fixed result ("S", "", "C62" or "") instead
 * of failing.
 */
#include "common/einvoice_codes.h"

#include <set>
#include <utility>

#include "common/text_case.h"

namespace velkor::einvoice {
namespace {

// Only space, tab, CR and LF count as blanks. A text made only of these gives "", as does an empty
// one.
std::string trim(std::string_view s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string_view::npos) return {};
  return std::string(s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1));
}

// Also drops blanks inside the text, so " a e " reads as "AE". Bytes outside a–z are kept as they
// are, so umlauts are not uppercased.
std::string compact_upper(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  return out;
}

}  // namespace

// Unknown categories, including "standard" and "reduced", fall through to the last line. "exempt"
// and "small_business" share code E but carry different exemption texts.
VatCategory vat_category_of(std::string_view category) {
  if (category == "zero") return {"G", "Steuerfreie Ausfuhrlieferung gemäß § 4 Nr. 1a i.V.m. § 6 UStG"};
  if (category == "exempt") return {"E", "Steuerfreie Leistung gemäß § 4 UStG"};
  if (category == "reverse_charge") return {"AE", "Steuerschuldnerschaft des Leistungsempfängers gemäß § 13b UStG"};
  if (category == "intra_community")
    return {"K", "Steuerfreie innergemeinschaftliche Lieferung gemäß § 4 Nr. 1b i.V.m. § 6a UStG"};
  if (category == "small_business") return {"E", "Kleinunternehmer gemäß § 19 UStG — keine Umsatzsteuer"};
  return {"S", nullptr};  // standard, reduced
}

// The code is compared after compacting and uppercasing, so "ae" and " AE " both give
// reverse_charge. S, an empty code and unknown codes give "".
std::string purchase_category_of(std::string_view raw) {
  const std::string code = compact_upper(raw);
  if (code == "AE") return "reverse_charge";
  if (code == "K") return "intra_community_acquisition";  // the seller's § 4 Nr. 1b is the buyer's § 1a
  if (code == "Z") return "zero";
  if (code == "E" || code == "G" || code == "O") return "exempt";
  return {};
}

bool is_credit_note_type(std::string_view code) {
  static const std::set<std::string, std::less<>> kCodes{"81",  "83",  "261", "262", "296", "308",
                                                         "381", "396", "420", "458", "532"};
  // The code is trimmed first, so " 381 " counts. The comparison is on exact text, so "0381" does
  // not match.
  return kCodes.count(trim(code)) > 0;
}

// Same trimming as is_credit_note_type; only the text "384" matches.
bool is_corrected_invoice_type(std::string_view code) { return trim(code) == "384"; }

std::string unit_code(std::string_view unit) {
  static constexpr std::pair<std::string_view, std::string_view> kUnits[] = {
      {"stück", "H87"},  {"stk", "H87"},     {"stk.", "H87"}, {"stück.", "H87"}, {"piece", "H87"}, {"pauschal", "LS"},
      {"stunde", "HUR"}, {"stunden", "HUR"}, {"std", "HUR"},  {"tag", "DAY"},    {"tage", "DAY"},  {"monat", "MON"},
      {"jahr", "ANN"},   {"km", "KMT"},      {"kg", "KGM"},   {"liter", "LTR"},  {"l", "LTR"},     {"meter", "MTR"},
      {"m", "MTR"},      {"m²", "MTK"},      {"qm", "MTK"},
  };
  // The key is trimmed and case-folded before an exact comparison, so " Std " matches "std". There
  // is no prefix matching, which is why "stk" and "stk." are separate entries.
  const std::string key = fold_case(trim(unit));
  for (const auto& [name, code] : kUnits)
    if (name == key) return std::string(code);
  // Units not in the table, including an empty one, get C62.
  return "C62";
}

std::string country_code(std::string_view country) {
  // Names as people type them, German first; compared case-folded.
  static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
      {"deutschland", "DE"},
      {"germany", "DE"},
      {"bundesrepublik deutschland", "DE"},
      {"d", "DE"},
      {"österreich", "AT"},
      {"oesterreich", "AT"},
      {"austria", "AT"},
      {"a", "AT"},
      {"schweiz", "CH"},
      {"switzerland", "CH"},
      {"liechtenstein", "LI"},
      {"frankreich", "FR"},
      {"france", "FR"},
      {"niederlande", "NL"},
      {"holland", "NL"},
      {"netherlands", "NL"},
      {"belgien", "BE"},
      {"belgium", "BE"},
      {"luxemburg", "LU"},
      {"luxembourg", "LU"},
      {"dänemark", "DK"},
      {"daenemark", "DK"},
      {"denmark", "DK"},
      {"schweden", "SE"},
      {"sweden", "SE"},
      {"finnland", "FI"},
      {"finland", "FI"},
      {"norwegen", "NO"},
      {"norway", "NO"},
      {"island", "IS"},
      {"polen", "PL"},
      {"poland", "PL"},
      {"tschechien", "CZ"},
      {"tschechische republik", "CZ"},
      {"czechia", "CZ"},
      {"slowakei", "SK"},
      {"slovakia", "SK"},
      {"ungarn", "HU"},
      {"hungary", "HU"},
      {"slowenien", "SI"},
      {"slovenia", "SI"},
      {"kroatien", "HR"},
      {"croatia", "HR"},
      {"italien", "IT"},
      {"italy", "IT"},
      {"spanien", "ES"},
      {"spain", "ES"},
      {"portugal", "PT"},
      {"irland", "IE"},
      {"ireland", "IE"},
      {"griechenland", "GR"},
      {"greece", "GR"},
      {"zypern", "CY"},
      {"cyprus", "CY"},
      {"malta", "MT"},
      {"bulgarien", "BG"},
      {"bulgaria", "BG"},
      {"rumänien", "RO"},
      {"rumaenien", "RO"},
      {"romania", "RO"},
      {"estland", "EE"},
      {"estonia", "EE"},
      {"lettland", "LV"},
      {"latvia", "LV"},
      {"litauen", "LT"},
      {"lithuania", "LT"},
      {"vereinigtes königreich", "GB"},
      {"großbritannien", "GB"},
      {"england", "GB"},
      {"united kingdom", "GB"},
      {"monaco", "MC"},
      {"andorra", "AD"},
      {"san marino", "SM"},
      {"vatikanstadt", "VA"},
      {"türkei", "TR"},
      {"turkey", "TR"},
      {"ukraine", "UA"},
      {"serbien", "RS"},
      {"bosnien und herzegowina", "BA"},
      {"albanien", "AL"},
      {"nordmazedonien", "MK"},
      {"montenegro", "ME"},
      {"moldau", "MD"},
      {"russland", "RU"},
      {"usa", "US"},
      {"vereinigte staaten", "US"},
      {"vereinigte staaten von amerika", "US"},
      {"united states", "US"},
      {"kanada", "CA"},
      {"canada", "CA"},
      {"mexiko", "MX"},
      {"brasilien", "BR"},
      {"china", "CN"},
      {"japan", "JP"},
      {"indien", "IN"},
      {"australien", "AU"},
      {"neuseeland", "NZ"},
      {"israel", "IL"},
      {"südafrika", "ZA"},
      {"singapur", "SG"},
      {"südkorea", "KR"},
      {"vereinigte arabische emirate", "AE"},
  };
  // Every ISO 3166-1 alpha-2 code, so a country already written as a code passes.
  static constexpr std::string_view kCodes =
      "ADAEAFAGAIALAMAOAQARASATAUAWAXAZBABBBDBEBFBGBHBIBJBLBMBNBOBQBRBSBTBVBWBYBZCACCCDCFCGCHCICKCLCMCNCOCRCUCV"
      "CWCXCYCZDEDJDKDMDODZECEEEGEHERESETFIFJFKFMFOFRGAGBGDGEGFGGGHGIGLGMGNGPGQGRGSGTGUGWGYHKHMHNHRHTHUIDIEIL"
      "IMINIOIQIRISITJEJMJOJPKEKGKHKIKMKNKPKRKWKYKZLALBLCLILKLRLSLTLULVLYMAMCMDMEMFMGMHMKMLMMMNMOMPMQMRMSMTMU"
      "MVMWMXMYMZNANCNENFNGNINLNONPNRNUNZOMPAPEPFPGPHPKPLPMPNPRPSPTPWPYQARERORSRURWSASBSCSDSESGSHSISJSKSLSMSN"
      "SOSRSSSTSVSXSYSZTCTDTFTGTHTJTKTLTMTNTOTRTTTVTWTZUAUGUMUSUYUZVAVCVEVGVIVNVUWFWSYEYTZAZMZW";
  const std::string t = trim(country);
  // A blank or empty country counts as Germany.
  if (t.empty()) return "DE";
  // Input of two bytes is tried as a code first, so "at" becomes "AT". The loop steps by two so
  // that only whole pairs match; a pair that straddles two codes, such as the "DA" inside "ADAE",
  // never does.
  if (t.size() == 2) {
    const std::string code = compact_upper(t);
    for (size_t i = 0; i < kCodes.size(); i += 2)
      if (kCodes.substr(i, 2) == code) return code;
  }
  // Anything else, including a two-byte text that is not a code, is looked up by name. Each table
  // name is folded on every call, so the match does not depend on how the table spells its case.
  const std::string key = fold_case(t);
  for (const auto& [name, code] : kNames)
    if (fold_case(name) == key) return std::string(code);
  // Unknown names give "", unlike empty input, which gives "DE".
  return "";
}

}  // namespace velkor::einvoice
