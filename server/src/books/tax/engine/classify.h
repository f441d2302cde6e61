// The one reading of a booking for every tax report: its UStVA postings, its EÜR
// line, its ZM kind, its OSS class and its input-tax group and origin, under the
// regime (regular or Kleinunternehmer) the company had on the booking's date.
// Pure; thread-safe.
#pragma once

#include "books/tax/engine/booking.h"

namespace velkor::books::tax {

// Never fails: a source the rules cannot place gets no posting and a `note` that says
// why, so the reports can list it instead of dropping it.
TaxBooking classify(const TaxSource& source);

// tax × share, rounded half away from zero (rate and share as percent).
int64_t percent_of(int64_t cents, double percent);

}  // namespace velkor::books::tax
