/*
 * Looks up and validates dated VAT rates. Both ends of a period count as inside, and a missing
 * valid_to is open. rate_on scans every row of a category and reports two matching rows as an
 * error instead of picking one. check_rate keeps that case from arising by refusing a saved rate
 * that overlaps another of its category, after checking the candidate's label, period and rate on
 * their own.
 */
#include "sales/documents/engine/tax_rates.h"

#include "sales/documents/engine/kinds.h"
#include "sales/documents/engine/number_text.h"

namespace velkor::sales::documents::engine {
namespace {

// Inclusive on both ends: a row ending 2020-12-31 still contains that day.
bool contains(const TaxRateRow& r, CivilDate day) { return r.valid_from <= day && (!r.valid_to || day <= *r.valid_to); }

// Two periods are apart only when one ends strictly before the other begins, and an open end never
// ends. Example: a ending 2026-12-31 and b starting 2027-01-01 are apart; if a ends 2027-01-01,
// both share that day and overlap.
bool overlap(const TaxRateRow& a, const TaxRateRow& b) {
  const bool a_before_b = a.valid_to && *a.valid_to < b.valid_from;
  const bool b_before_a = b.valid_to && *b.valid_to < a.valid_from;
  return !a_before_b && !b_before_a;
}

// Unknown keys fall back to the raw key, so the message still names something.
std::string category_label(std::string_view key) {
  const TaxCategory* c = find_tax_category(key);
  return c ? std::string(c->rate_table_label) : std::string(key);
}

}  // namespace

Result<const TaxRateRow*> rate_on(std::span<const TaxRateRow> tax_rates, std::string_view category, CivilDate day) {
  const TaxRateRow* found = nullptr;
  for (const TaxRateRow& r : tax_rates) {
    if (r.category != category || !contains(r, day)) continue;
    // A second row that contains the day stops the scan with an error whose detail names both ids.
    // With a single match the loop runs to the end before returning it.
    if (found) {
      return make_error("rate_ambiguous",
                        "Für „" + category_label(category) + "“ gelten am " + format_german(day) +
                            " mehrere Steuersätze. Befriste in den Einstellungen unter „Steuersätze“ den "
                            "älteren, damit feststeht, welcher auf dem Beleg steht.",
                        "tax_rates " + found->id + " and " + r.id + " overlap");
    }
    found = &r;
  }
  // This may be nullptr when no row applies; callers decide whether that is an error.
  return found;
}

Status check_rate(std::span<const TaxRateRow> existing, const TaxRateRow& candidate) {
  // A label that is empty or only whitespace counts as missing.
  if (candidate.label.find_first_not_of(" \t\r\n") == std::string::npos)
    return make_error("rate_label_missing", "Es fehlt noch: eine Bezeichnung");
  if (candidate.valid_to && *candidate.valid_to < candidate.valid_from)
    return make_error("rate_period_invalid", "Das Ende des Zeitraums liegt vor seinem Beginn.",
                      format_iso(candidate.valid_from) + " > " + format_iso(*candidate.valid_to));
  auto rate = parse_number_text(candidate.rate, "Der Steuersatz");
  // The parse error is rewrapped under the code rate_invalid, keeping its message and detail.
  if (!rate) return make_error("rate_invalid", rate.error().message, rate.error().detail);
  if (rate->sign() < 0 || *rate > Decimal::from_integer(100))
    return make_error("rate_invalid", "Der Steuersatz muss zwischen 0 und 100 % liegen.", candidate.rate);
  for (const TaxRateRow& r : existing) {
    // Rows are skipped by id only when the candidate has one. A new row with an empty id is
    // checked against every stored row.
    if (!candidate.id.empty() && r.id == candidate.id) continue;
    if (r.category == candidate.category && overlap(r, candidate))
      return make_error("rate_overlap",
                        "Für diese Kategorie gilt in dem Zeitraum bereits ein Satz. Befriste zuerst den "
                        "bestehenden — sonst wäre nicht mehr bestimmbar, welcher auf einer Rechnung steht.",
                        "overlaps tax_rates " + r.id);
  }
  return ok_status();
}

}  // namespace velkor::sales::documents::engine
