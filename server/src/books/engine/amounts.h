// The arithmetic of an expense's amounts, shared by confirmation, the list figures and
// the quick capture: the tax a gross amount holds at a rate, the plausibility of net,
// tax and gross (the expense form keeps the same rule in TypeScript; both are tested
// on common/cases/expense_plausibility.json) and the input tax an expense deducts.
// Pure functions over integers; thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velkor::books::engine {

// A VAT rate in hundredths of a percent (19 % = 1900, 16 % = 1600).
using RateHundredths = int64_t;

// The tax inside `gross` at `rate`: gross × rate / (100 % + rate), rounded half away
// from zero. Exact in integers for |gross| below 10^12 cents.
int64_t tax_in_gross(int64_t gross, RateHundredths rate);

// "19", "16", "10,7": a rate as the texts show it.
std::string rate_text(RateHundredths rate);

// The problems of net, tax and gross at a rate, in order, each a German sentence with
// the amounts in euros; empty when the numbers fit. The sum must be exact; the tax may
// be 2 cents off the expected one (receipts round per line); gross 0 skips the rate.
std::vector<std::string> plausibility_problems(int64_t net, int64_t tax, int64_t gross, RateHundredths rate);

// The rate of a tax category when the company has no dated rate for it: 19 %, 7 %, else 0.
RateHundredths default_rate(std::string_view tax_category);

// Whether an account's name marks entertainment ("Bewirtung" in any case): its share
// below 100 limits the operating expense only, never the input tax.
bool is_entertainment_account(std::string_view account_name);

// The input tax an expense deducts: nothing for private rows; the whole tax on an
// entertainment account; else tax × share / 100, rounded half away from zero.
int64_t deductible_input_tax(int64_t tax, int64_t deductible_percent, bool is_private, bool entertainment);

}  // namespace velkor::books::engine
