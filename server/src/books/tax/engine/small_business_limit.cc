/*
 * Places a year's turnover against the small-business limits of § 19 UStG. small_business_status
 * takes the limit row from small_business_limits, the newest from_year not after the year, and the
 * earliest row for older years. It then fills limit, rest, percent and hint. It chooses one stage
 * in a fixed order: previous year exceeded, current limit exceeded, at least 80 %, ok.
 */
#include "books/tax/engine/small_business_limit.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace velkor::books::tax {
namespace {

// Years before 2020 read the 2020 row: the program keeps no older bookings.
constexpr std::array<SmallBusinessLimits, 2> kLimits{{
    {2020, 2200000, 5000000, 2200000, false},
    {2025, 2500000, 10000000, 2500000, true},
}};

// Truncates to whole euros and inserts a '.' every three digits from the right: 2500000 cents
// becomes "25.000 €".
std::string euros(int64_t cents) {
  std::string digits = std::to_string(cents / 100);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<size_t>(i), ".");
  return digits + " €";
}

}  // namespace

const SmallBusinessLimits& small_business_limits(int year) {
  const SmallBusinessLimits* best = &kLimits[0];
  for (const auto& l : kLimits)
    if (l.from_year <= year) best = &l;
  return *best;
}

SmallBusinessStatus small_business_status(int year, bool founding_year, int64_t turnover, int64_t previous) {
  const SmallBusinessLimits& l = small_business_limits(year);
  SmallBusinessStatus s;
  // The founding year is measured against its own limit instead of the current-year one.
  s.limit = founding_year ? l.founding_year_cents : l.current_year_cents;
  s.previous_limit = l.previous_year_cents;
  // rest never goes below 0, even once the turnover exceeds the limit.
  s.rest = std::max<int64_t>(0, s.limit - turnover);
  // Percent with one decimal: 2000000 of 2500000 gives 800 ÷ 10 = 80.0. A limit of 0 yields 0
  // rather than a division by zero.
  s.percent =
      s.limit > 0 ? std::round(static_cast<double>(turnover) * 1000.0 / static_cast<double>(s.limit)) / 10.0 : 0;
  s.hint = l.current_ends_at_once
               ? "Gezählt wird der Gesamtumsatz aller Bereiche des Unternehmens nach Zahlungseingang (§ 19 UStG). "
                 "Grenzen ab 2025: " +
                     euros(l.previous_year_cents) + " im Vorjahr, " + euros(l.current_year_cents) +
                     " im laufenden Jahr."
               : "Gezählt wird der Gesamtumsatz aller Bereiche des Unternehmens nach Zahlungseingang (§ 19 UStG). "
                 "Grenzen: " +
                     euros(l.previous_year_cents) + " im Vorjahr, " + euros(l.current_year_cents) +
                     " voraussichtlich im laufenden Jahr.";
  // Not checked in a founding year. A previous turnover exactly at the limit does not count as
  // exceeded.
  if (!founding_year && previous > l.previous_year_cents) {
    s.stage = "prev_year_exceeded";
    s.title = "Vorjahresgrenze überschritten";
    s.text = "Im Vorjahr lag der Umsatz mit " + euros(previous) + " über " + euros(l.previous_year_cents) +
             ". Damit gilt §19 in diesem Jahr nicht mehr — du schreibst ab dem 1. Januar mit Umsatzsteuer.";
  } else if (turnover > s.limit) {
    s.stage = "exceeded";
    s.title = "Grenze überschritten";
    // Rows with current_ends_at_once make the exceeding turnover itself taxable; other rows end §
    // 19 only from the next year.
    s.text = l.current_ends_at_once
                 ? "Der Umsatz hat " + euros(s.limit) +
                       " überschritten. Schon der Umsatz, mit dem die Grenze gerissen wurde, ist umsatzsteuerpflichtig."
                 : "Der Umsatz liegt über " + euros(s.limit) + ". Ab dem nächsten Jahr gilt §19 nicht mehr.";
  } else if (s.percent >= 80) {
    // The comparison is made on the rounded percent, so 79.95 % already counts as 80.0.
    s.stage = "achtung";
    s.title = "Grenze in Sicht";
    s.text = "Noch " + euros(s.rest) + " bis zur Grenze. Plane die nächsten Rechnungen mit dem Steuerberater.";
  } else {
    // The ok stage leaves title and text empty; only the hint is set.
    s.stage = "ok";
  }
  return s;
}

}  // namespace velkor::books::tax
