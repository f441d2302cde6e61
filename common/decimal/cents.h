// The way out of and into the exact decimal: results leave as integer cents (the
// system's money type), amounts enter from cents. Pure functions; thread-safe.
#pragma once

#include "common/decimal/decimal.h"
#include "common/money.h"
#include "common/result.h"

namespace velkor::decimal {

// x in whole cents, rounded half away from zero (5,125 € → 513 ct, -5,125 € → -513 ct).
// Error "amount_out_of_range" ("Betrag ausserhalb des darstellbaren Bereichs: ⟨cents⟩")
// when the cents lie outside ±(2^53 − 1).
Result<Cents> to_cents(const Decimal& x);

// cents × 10^9. Never fails: Cents has passed the guard.
Decimal from_cents(Cents cents);

// Cents arriving as a number. Errors: "cents_not_finite" ("Kein gültiger Cent-Betrag: NaN")
// for NaN and ±Infinity, then the cents guard of common/money.h ("cents_not_integer",
// "cents_out_of_range") for fractions and amounts beyond ±(2^53 − 1).
Result<Decimal> from_cents(double cents);

}  // namespace velkor::decimal
