#include "books/tax/engine/ustva_form.h"

#include <array>

namespace velkor::books::tax {
namespace {

// USt 1 A from 2021 on (21 and 60 apart, 95/98 for other acquisition rates); unchanged
// in these fields up to the 2026 form.
constexpr std::array<UstvaForm, 1> kForms{{
    {2021, "81", "86", "35", "36", "41", "43", "48", "21", "45", "60", "89",
     "93", "95", "98", "91", "46", "47", "84", "85", "66", "61", "67"},
}};

}  // namespace

const UstvaForm& ustva_form(int year) {
  const UstvaForm* best = &kForms.front();
  for (const auto& f : kForms)
    if (f.from_year <= year) best = &f;
  return *best;
}

}  // namespace velkor::books::tax
