// The dated VAT rates of a company (`tax_rates`): which row applies on a day, and
// the rule that periods of one category never overlap, so that every delivery date
// has at most one rate. Pure functions; thread-safe.
#pragma once

#include <span>
#include <string_view>

#include "common/result.h"
#include "sales/documents/engine/records.h"

namespace velkor::sales::documents::engine {

// The row of `category` whose period contains `day` (both ends inside, an empty
// valid_to is open). nullptr when none applies — not an error here. Error
// "rate_ambiguous" when two rows of the category contain the day.
Result<const TaxRateRow*> rate_on(std::span<const TaxRateRow> tax_rates, std::string_view category, CivilDate day);

// Checks a new or changed rate against the stored ones (a row with the same id is
// the one being changed and is skipped). Errors:
//   "rate_label_missing" "Es fehlt noch: eine Bezeichnung"
//   "rate_period_invalid" when valid_to lies before valid_from
//   "rate_invalid"       a rate that is no number, negative or above 100
//   "rate_overlap"       the period meets another of the same category (open ends
//                        count as infinite), with the text the settings show.
Status check_rate(std::span<const TaxRateRow> existing, const TaxRateRow& candidate);

}  // namespace velkor::sales::documents::engine
