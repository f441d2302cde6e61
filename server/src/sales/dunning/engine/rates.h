// Rates in exact thousandths of a percent point (9,12 % = 9120), parsed from the
// decimal text a table cell holds, and the statutory base rate by day: which rate is
// in force, and which half-year dates (1 January, 1 July) have no published value yet.
// Pure functions over values; thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "common/dates.h"
#include "common/result.h"

namespace velkor::sales::dunning {

// Thousandths of a percent point.
using Millipercent = int64_t;

// "9.12", "-0,88", "3", "0.125" → 9120, -880, 3000, 125. More than three decimals,
// anything but digits with one separator, or a value beyond ±1000 % is an error
// "invalid_rate" with a German message.
Result<Millipercent> parse_rate(std::string_view text);
// 9120 → "9,12"; 3000 → "3"; -880 → "-0,88"; 125 → "0,125".
std::string format_rate(Millipercent rate);

struct BaseRate {
  CivilDate valid_from;
  Millipercent rate = 0;
};

// The rates ordered by valid_from, one per date.
class BaseRates {
 public:
  explicit BaseRates(std::vector<BaseRate> rates);
  // The rate in force on `day` (the latest valid_from on or before it); nullopt before
  // the first entry.
  std::optional<Millipercent> on(CivilDate day) const;
  // The half-year dates from 1 January 2023 to `today` that have passed, have no entry
  // and lie after the earliest entry, oldest first.
  std::vector<CivilDate> missing(CivilDate today) const;
  // The missing dates that leave a day of from … to on an old value: those after the
  // entry in force on `from`, up to `to`.
  std::vector<CivilDate> missing_between(CivilDate from, CivilDate to) const;
  bool empty() const { return rates_.empty(); }

 private:
  std::vector<BaseRate> rates_;
};

}  // namespace velkor::sales::dunning
