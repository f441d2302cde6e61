/*
 * Integer arithmetic for expense amounts. tax_in_gross and deductible_input_tax share one
 * half-away-from-zero division. plausibility_problems uses tax_in_gross and rate_text to build
 * German messages, and the rate and entertainment helpers map a category or account name to the
 * inputs these functions take.
 */
#include "books/engine/amounts.h"

#include <cstdlib>

#include "common/money.h"
#include "common/text_case.h"

namespace velkor::books::engine {
namespace {

// a / b rounded half away from zero, b > 0.
int64_t divide_rounded(int64_t a, int64_t b) {
  // Doubling before dividing rounds the magnitude half up. For example, 1000 × 1000 / 11000 gives
  // (2,000,000 + 11,000) / 22,000 = 91. The sign is put back afterwards, so -x rounds exactly like
  // x.
  const int64_t magnitude = (2 * std::llabs(a) + b) / (2 * b);
  return a < 0 ? -magnitude : magnitude;
}

std::string eur(int64_t cents) { return format_eur(Cents(cents)); }

}  // namespace

int64_t tax_in_gross(int64_t gross, RateHundredths rate) { return divide_rounded(gross * rate, 10000 + rate); }

std::string rate_text(RateHundredths rate) {
  // 1070 gives "10", then the rest 70 adds ",7". The second digit is written only when it is
  // non-zero, so 1075 gives "10,75".
  std::string out = std::to_string(rate / 100);
  const int64_t rest = rate % 100;
  if (rest != 0) {
    out += "," + std::to_string(rest / 10);
    if (rest % 10 != 0) out += std::to_string(rest % 10);
  }
  return out;
}

std::vector<std::string> plausibility_problems(int64_t net, int64_t tax, int64_t gross, RateHundredths rate) {
  std::vector<std::string> problems;
  if (net + tax != gross)
    problems.push_back("Netto + Steuer ergibt " + eur(net + tax) + ", der Bruttobetrag lautet aber " + eur(gross) +
                       " — eine Abweichung von " + eur(std::llabs(net + tax - gross)) +
                       ". Eine der drei Zahlen stimmt nicht.");
  const int64_t expected = tax_in_gross(gross, rate);
  // Both checks run independently, so one row can yield two problems, in sum-then-rate order.
  if (gross != 0 && std::llabs(expected - tax) > 2)
    problems.push_back("Bei " + rate_text(rate) + " % Umsatzsteuer müssten in " + eur(gross) + " brutto etwa " +
                       eur(expected) + " Steuer stecken — eingetragen sind " + eur(tax) +
                       ". Prüfe den Steuersatz und den Betrag auf dem Beleg.");
  return problems;
}

RateHundredths default_rate(std::string_view tax_category) {
  if (tax_category == "standard") return 1900;
  if (tax_category == "reduced") return 700;
  return 0;
}

bool is_entertainment_account(std::string_view account_name) {
  return fold_case(account_name).find("bewirtung") != std::string::npos;
}

int64_t deductible_input_tax(int64_t tax, int64_t deductible_percent, bool is_private, bool entertainment) {
  if (is_private) return 0;
  if (entertainment) return tax;
  return divide_rounded(tax * deductible_percent, 100);
}

}  // namespace velkor::books::engine
