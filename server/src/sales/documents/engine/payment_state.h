// What a document's payments mean today: paid and open amounts, the due date and
// the effective status the lists, dunning and reports show. "today" is handed in,
// never read from a clock. Pure function; thread-safe.
#pragma once

#include <span>
#include <string>

#include "common/result.h"
#include "sales/documents/engine/records.h"

namespace velkor::sales::documents::engine {

struct PaymentState {
  Cents paid_cents;  // sum of all payments, counter-bookings (negative) included
  // gross − paid, never below 0 (an overpayment leaves 0 open); 0 for a draft, a
  // cancellation and a cancelled document, which nobody owes.
  Cents open_cents;
  Cents overpaid_cents;               // paid − owed when above 0; on a cancelled document all that was paid
  std::optional<CivilDate> due_date;  // empty only without an issue date
  // "draft", "open", "partial", "paid", "overdue", "cancelled", "cancellation"
  std::string effective_status;
};

// The due date: the document's own, else the issue date plus the company's default
// payment days (14 when unset; values outside 0..365 are clamped). Empty when the
// document has neither due nor issue date.
std::optional<CivilDate> due_date_of(const DocumentRow& document, const CompanySettings& company);

// The effective status, first that applies: a draft is "draft"; a cancellation
// document "cancellation"; a cancelled document "cancelled"; nothing open (also a
// document whose gross is 0 or negative) "paid"; open after the due date (today later than it) "overdue";
// partly paid "partial"; else "open".
// Errors: "payment_invalid" for a payment of 0, the cents guard's
// "cents_out_of_range" when the sum leaves the safe range.
Result<PaymentState> payment_state(const DocumentRow& document, bool is_cancelled, std::span<const PaymentRow> payments,
                                   const CompanySettings& company, CivilDate today);

}  // namespace velkor::sales::documents::engine
