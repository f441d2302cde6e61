/*
 * Checks a VAT identification number in stages. normalize_vat_id keeps only upper-cased ASCII
 * letters, digits, "+" and "*". The first two characters pick a CountryRule, and the rest must
 * match that rule's pattern. Finally, the rule's check, if it has one, decides between a valid and
 * a wrong check digit. check_vat_id stops at the first failing stage and fills a VatCheck with the
 * verdict, a German text and EU membership; vat_id_blocking_error turns three of those verdicts
 * into a blocking message.
 */
#include "common/vat_id.h"

#include <functional>
#include <map>
#include <regex>
#include <set>

namespace velkor {
namespace {

// Absent check: no procedure known. A check answers nullopt where its procedure does
// not cover this form of number.
using CheckFn = std::function<std::optional<bool>(const std::string&)>;

// pattern must match the whole rest, and aufbau is the German description quoted in verdict texts.
// An empty check makes the format test the last stage.
struct CountryRule {
  std::regex pattern;
  std::string aufbau;
  CheckFn check;
};

// Expects a decimal digit at i. Every check runs only after its country's pattern has fixed where
// the digits stand.
int dig(const std::string& s, size_t i) { return s[i] - '0'; }
// Cross sum of a doubled digit in the range 0 to 18: 16 gives 7.
int digit_sum(int n) { return n > 9 ? n - 9 : n; }
// Sums weight × digit over the first weights.size() characters only; later characters are not
// read.
int weighted(const std::string& s, std::initializer_list<int> weights) {
  int sum = 0;
  size_t i = 0;
  for (int w : weights) sum += w * dig(s, i++);
  return sum;
}
int64_t number(const std::string& s) { return s.empty() ? 0 : std::stoll(s); }
// Compiles the expression on every call.
bool matches(const std::string& s, const char* re) { return std::regex_match(s, std::regex(re)); }

// Iterated product over the first eight digits: p starts at 10, and a sum digit of 0 counts as 10
// before doubling. When p ends at 1, the computed check 10 is written as 0.
bool check_de(const std::string& rest) {
  int p = 10;
  for (size_t i = 0; i < 8; ++i) {
    int s = (dig(rest, i) + p) % 10;
    if (s == 0) s = 10;
    p = (2 * s) % 11;
  }
  const int c = 11 - p == 10 ? 0 : 11 - p;
  return c == dig(rest, 8);
}

bool check_at(const std::string& rest) {
  // The pattern guarantees a U and then eight digits. The U is skipped, and digits at odd index
  // are doubled and cross-summed.
  const std::string d = rest.substr(1);
  int sum = 0;
  for (size_t i = 0; i < 7; ++i) sum += i % 2 == 0 ? dig(d, i) : digit_sum(2 * dig(d, i));
  return (((96 - sum) % 10) + 10) % 10 == dig(d, 7);
}

// 97 minus the first eight digits modulo 97 must equal the last two digits read as a number.
bool check_be(const std::string& rest) { return 97 - (number(rest.substr(0, 8)) % 97) == number(rest.substr(8)); }

bool check_dk(const std::string& rest) { return weighted(rest, {2, 7, 6, 5, 4, 3, 2, 1}) % 11 == 0; }

const std::string kNifLetters = "TRWAGMYFPDXBNJZSQVHLCKE";

// Branches are tried in order. K, L and M are tested before the general letter pattern, so those
// numbers never reach the company check. A rest that matches no branch, such as nine digits,
// fails.
bool check_es(const std::string& rest) {
  auto nif_letter = [](const std::string& digits) { return kNifLetters[number(digits) % 23]; };
  const char first = rest[0];
  const char control = rest[8];
  if (matches(rest, "\\d{8}[A-Z]")) return control == nif_letter(rest.substr(0, 8));
  if (matches(rest, "[XYZ]\\d{7}[A-Z]"))
    return control == nif_letter(std::to_string(std::string("XYZ").find(first)) + rest.substr(1, 7));
  // K, L and M numbers are personal numbers with the DNI letter over their seven digits.
  if (matches(rest, "[KLM]\\d{7}[A-Z]")) return control == nif_letter(rest.substr(1, 7));
  if (matches(rest, "[A-Z]\\d{7}[0-9A-J]")) {
    int sum = 0;
    // Rest positions 1, 3, 5 and 7 are doubled and cross-summed. c is the distance from the sum to
    // the next multiple of ten.
    for (size_t i = 0; i < 7; ++i) sum += i % 2 == 0 ? digit_sum(2 * dig(rest, i + 1)) : dig(rest, i + 1);
    const int c = (10 - (sum % 10)) % 10;
    const char letter = std::string("JABCDEFGHI")[c];
    const char digit = static_cast<char>('0' + c);
    // The first letter decides which control is accepted: only the letter, only the digit, or
    // either.
    if (std::string("KPQRSNW").find(first) != std::string::npos) return control == letter;
    if (std::string("ABEH").find(first) != std::string::npos) return control == digit;
    return control == letter || control == digit;
  }
  return false;
}

bool check_fi(const std::string& rest) {
  const int r = weighted(rest, {7, 9, 10, 5, 8, 4, 2}) % 11;
  // A remainder of 1 would need the check value 10, which no single digit holds.
  if (r == 1) return false;
  return (r == 0 ? 0 : 11 - r) == dig(rest, 7);
}

std::optional<bool> check_fr(const std::string& rest) {
  // Keys containing letters are not covered, which leads to the unknown-check verdict.
  if (!matches(rest, "\\d{11}")) return std::nullopt;
  // The first two digits must equal (12 + 3 × (SIREN mod 97)) mod 97.
  return number(rest.substr(0, 2)) == (12 + 3 * (number(rest.substr(2)) % 97)) % 97;
}

bool check_it(const std::string& rest) {
  // Seven leading zeros are refused before the digit test.
  if (rest.rfind("0000000", 0) == 0) return false;
  int sum = 0;
  for (size_t i = 0; i < 10; ++i) sum += i % 2 == 0 ? dig(rest, i) : digit_sum(2 * dig(rest, i));
  return (10 - (sum % 10)) % 10 == dig(rest, 10);
}

// The first six digits modulo 89 must equal the last two.
bool check_lu(const std::string& rest) { return number(rest.substr(0, 6)) % 89 == number(rest.substr(6)); }

// ISO 7064 MOD 97-10 over letters and digits (A = 10 … Z = 35, "+" = 36, "*" = 37).
int mod97(const std::string& text) {
  int r = 0;
  for (char ch : text) {
    // Letters map to ch − 55, so A is 10. Values above 9 shift the remainder by two decimal
    // places; "NL" feeds in 23 and then 21.
    const int v = ch >= '0' && ch <= '9' ? ch - '0' : ch == '+' ? 36 : ch == '*' ? 37 : ch - 55;
    r = (r * (v > 9 ? 100 : 10) + v) % 97;
  }
  return r;
}

bool check_nl(const std::string& rest) {
  // Numbers issued since 2020 (sole traders) carry an ISO 7064 check over "NL" +
  // number; older ones the eleven-test over the first nine digits.
  if (mod97("NL" + rest) == 1) return true;
  // Reached only when the mod-97 test fails; a letter among the first nine characters then fails
  // here.
  if (!matches(rest, "\\d{9}B\\d{2}")) return false;
  const int r = weighted(rest, {9, 8, 7, 6, 5, 4, 3, 2}) % 11;
  // A remainder of 10 cannot equal a digit, hence r <= 9; the Polish check refuses 10 for the same
  // reason.
  return r <= 9 && r == dig(rest, 8);
}

bool check_pl(const std::string& rest) {
  const int r = weighted(rest, {6, 5, 7, 2, 3, 4, 5, 6, 7}) % 11;
  return r != 10 && r == dig(rest, 9);
}

bool check_se(const std::string& rest) {
  int sum = 0;
  // Only the first ten digits enter the sum; the pattern fixes the trailing 01.
  for (size_t i = 0; i < 10; ++i) sum += i % 2 == 0 ? digit_sum(2 * dig(rest, i)) : dig(rest, i);
  return sum % 10 == 0;
}

// Wraps a yes-or-no check so that it never yields nullopt. Among the rules, only the FR check can
// report an uncovered form.
CheckFn always(bool (*f)(const std::string&)) {
  return [f](const std::string& rest) -> std::optional<bool> { return f(rest); };
}

const std::map<std::string, CountryRule>& rules() {
  // Built on first call. Greece is keyed EL; since GR is absent, it falls through to the
  // unknown-country text, which suggests the EL form. An entry with {} as its check stops at the
  // format test.
  static const std::map<std::string, CountryRule> kRules = {
      {"AT", {std::regex("U\\d{8}"), "U + 8 Ziffern", always(check_at)}},
      {"BE", {std::regex("[01]\\d{9}"), "10 Ziffern, beginnend mit 0 oder 1", always(check_be)}},
      {"BG", {std::regex("\\d{9,10}"), "9 oder 10 Ziffern", {}}},
      {"CY", {std::regex("\\d{8}[A-Z]"), "8 Ziffern + 1 Buchstabe", {}}},
      {"CZ", {std::regex("\\d{8,10}"), "8 bis 10 Ziffern", {}}},
      {"DE", {std::regex("\\d{9}"), "9 Ziffern", always(check_de)}},
      {"DK", {std::regex("\\d{8}"), "8 Ziffern", always(check_dk)}},
      {"EE", {std::regex("\\d{9}"), "9 Ziffern", {}}},
      {"ES", {std::regex("[0-9A-Z]\\d{7}[0-9A-Z]"), "9 Zeichen (NIF, NIE oder CIF)", always(check_es)}},
      {"FI", {std::regex("\\d{8}"), "8 Ziffern", always(check_fi)}},
      {"FR", {std::regex("[0-9A-Z]{2}\\d{9}"), "2 Zeichen Schlüssel + 9 Ziffern SIREN", check_fr}},
      {"EL", {std::regex("\\d{9}"), "9 Ziffern, Präfix EL (nicht GR)", {}}},
      {"HR", {std::regex("\\d{11}"), "11 Ziffern", {}}},
      {"HU", {std::regex("\\d{8}"), "8 Ziffern", {}}},
      {"IE",
       {std::regex("\\d{7}[A-W]|\\d[A-Z+*]\\d{5}[A-W]|\\d{7}[A-W][A-I]"),
        "7 Ziffern + Buchstabe (drei zulässige Bauformen)",
        {}}},
      {"IT", {std::regex("\\d{11}"), "11 Ziffern", always(check_it)}},
      {"LT", {std::regex("\\d{9}|\\d{12}"), "9 oder 12 Ziffern", {}}},
      {"LU", {std::regex("\\d{8}"), "8 Ziffern", always(check_lu)}},
      {"LV", {std::regex("\\d{11}"), "11 Ziffern", {}}},
      {"MT", {std::regex("\\d{8}"), "8 Ziffern", {}}},
      {"NL", {std::regex("[0-9A-Z+*]{9}B\\d{2}"), "9 Zeichen + B + 2 Ziffern", always(check_nl)}},
      {"PL", {std::regex("\\d{10}"), "10 Ziffern", always(check_pl)}},
      {"PT", {std::regex("\\d{9}"), "9 Ziffern", {}}},
      {"RO", {std::regex("[1-9]\\d{1,9}"), "2 bis 10 Ziffern, nicht mit 0 beginnend", {}}},
      {"SE", {std::regex("\\d{10}01"), "12 Ziffern, endend auf 01", always(check_se)}},
      {"SI", {std::regex("[1-9]\\d{7}"), "8 Ziffern, nicht mit 0 beginnend", {}}},
      {"SK", {std::regex("[1-9]\\d{9}"), "10 Ziffern, nicht mit 0 beginnend", {}}},
      {"XI", {std::regex("\\d{9}|\\d{12}|(GD|HA)\\d{3}"), "9 oder 12 Ziffern (Nordirland)", {}}},
  };
  return kRules;
}

// Keyed by country rather than prefix, so Greece appears as GR. XI is absent, so those numbers
// report eu_member false.
const std::set<std::string> kEuMembers = {"AT", "BE", "BG", "CY", "CZ", "DE", "DK", "EE", "ES",
                                          "FI", "FR", "GR", "HR", "HU", "IE", "IT", "LT", "LU",
                                          "LV", "MT", "NL", "PL", "PT", "RO", "SE", "SI", "SK"};

std::string verdict_text(VatVerdict verdict, const std::string& prefix, const std::string& rest,
                         const std::string& country, const std::string& aufbau) {
  switch (verdict) {
    case VatVerdict::Leer:
      return "Keine USt-IdNr. eingetragen. Das ist nur dann ein Fehler, wenn steuerfrei an ein Unternehmen im "
             "EU-Ausland geliefert wird (§ 6a UStG) oder die Nummer auf dem eigenen Beleg stehen muss.";
    case VatVerdict::LandUnbekannt:
      if (prefix == "GR")
        return "Griechenland verwendet in der USt-IdNr. das Präfix \"EL\", nicht \"GR\". Richtig wäre \"EL" + rest +
               "\" — bitte so eintragen.";
      return "\"" + prefix +
             "\" ist kein bekanntes Länderkürzel einer USt-IdNr. Eine USt-IdNr. beginnt immer mit dem Kürzel des "
             "Mitgliedstaats, z. B. \"DE\" für Deutschland. Ohne Kürzel lässt sich die Nummer keinem Land zuordnen "
             "und damit auch nicht prüfen.";
    case VatVerdict::FormatFalsch:
      // The count is taken over the normalized rest: "DE12345678" reports 8 characters.
      return "Die Nummer passt nicht zum Aufbau von " + country + ": erwartet wird " + aufbau + " nach dem Präfix \"" +
             prefix + "\". Eingetragen sind " + std::to_string(rest.size()) + " Zeichen (\"" + rest +
             "\"). Bitte gegen den Beleg des Geschäftspartners prüfen — das ist fast immer ein Tippfehler.";
    case VatVerdict::PruefzifferFalsch:
      return "Der Aufbau passt zu " + country +
             ", die Prüfziffer stimmt aber nicht. Eine solche Nummer wird nicht vergeben — es liegt fast immer ein "
             "Zahlendreher oder eine vertauschte Ziffer vor. Bitte gegen den Beleg des Geschäftspartners prüfen und "
             "neu eintragen.";
    case VatVerdict::Gueltig:
      return "Aufbau und Prüfziffer passen zu " + country +
             ". ⚠️ Das beweist nicht, dass es die Nummer gibt oder dass sie diesem Geschäftspartner gehört. Für "
             "die "
             "Steuerfreiheit einer innergemeinschaftlichen Lieferung ist die qualifizierte Bestätigungsabfrage beim "
             "BZSt erforderlich (§ 18e UStG) — samt Nachweis, der aufbewahrt wird.";
    case VatVerdict::FormatOkPruefzifferUnbekannt:
      return "Der Aufbau passt zu " + country + " (" + aufbau +
             "). Ein Prüfziffernverfahren ist für diese Form hier nicht hinterlegt — die Nummer ist also weder "
             "bestätigt noch beanstandet. Für eine steuerfreie innergemeinschaftliche Lieferung ist ohnehin die "
             "qualifizierte Bestätigungsabfrage beim BZSt nötig (§ 18e UStG).";
  }
  return "";
}

}  // namespace

const char* vat_verdict_key(VatVerdict verdict) {
  switch (verdict) {
    case VatVerdict::Leer:
      return "leer";
    case VatVerdict::LandUnbekannt:
      return "land_unbekannt";
    case VatVerdict::FormatFalsch:
      return "format_falsch";
    case VatVerdict::PruefzifferFalsch:
      return "pruefziffer_falsch";
    case VatVerdict::FormatOkPruefzifferUnbekannt:
      return "format_ok_pruefziffer_unbekannt";
    case VatVerdict::Gueltig:
      return "gueltig";
  }
  return "";
}

std::string normalize_vat_id(std::string_view input) {
  std::string out;
  for (char c : input) {
    // Only ASCII letters are upper-cased. Spaces, points, hyphens and non-ASCII bytes are dropped,
    // so "de 123.456.789" becomes "DE123456789".
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '*') out.push_back(c);
  }
  return out;
}

VatCheck check_vat_id(std::string_view input) {
  VatCheck c;
  c.normalized = normalize_vat_id(input);
  // A one-character text finds no rule. A two-character text leaves an empty rest, which no
  // pattern accepts.
  c.prefix = c.normalized.substr(0, std::min<size_t>(2, c.normalized.size()));
  c.rest = c.normalized.size() > 2 ? c.normalized.substr(2) : "";
  c.country = c.prefix == "EL" ? "GR" : c.prefix;
  const auto& all = rules();
  // GR is refused outright, so it always gets the EL hint.
  auto it = c.prefix == "GR" ? all.end() : all.find(c.prefix);
  const CountryRule* rule = it == all.end() ? nullptr : &it->second;
  // Captures c by reference and returns a copy, so every exit fills the same fields. eu_member
  // stays false for empty input.
  auto result = [&](VatVerdict v) {
    c.verdict = v;
    c.text = verdict_text(v, c.prefix, c.rest, c.country, rule ? rule->aufbau : "");
    c.eu_member = v != VatVerdict::Leer && kEuMembers.count(c.country) > 0;
    return c;
  };
  if (c.normalized.empty()) return result(VatVerdict::Leer);
  if (!rule) return result(VatVerdict::LandUnbekannt);
  if (!std::regex_match(c.rest, rule->pattern)) return result(VatVerdict::FormatFalsch);
  // A missing check and a check that answers nullopt give the same verdict.
  const std::optional<bool> passes = rule->check ? rule->check(c.rest) : std::nullopt;
  if (!passes) return result(VatVerdict::FormatOkPruefzifferUnbekannt);
  return result(*passes ? VatVerdict::Gueltig : VatVerdict::PruefzifferFalsch);
}

std::optional<std::string> vat_id_blocking_error(std::string_view input) {
  VatCheck c = check_vat_id(input);
  // Only these three verdicts block; empty, valid and format-only results return nullopt.
  if (c.verdict == VatVerdict::LandUnbekannt || c.verdict == VatVerdict::FormatFalsch ||
      c.verdict == VatVerdict::PruefzifferFalsch)
    return c.text;
  return std::nullopt;
}

}  // namespace velkor
