#include "sales/documents/engine/payment_state.h"

#include <algorithm>

namespace velkor::sales::documents::engine {

std::optional<CivilDate> due_date_of(const DocumentRow& document, const CompanySettings& company) {
  if (document.due_date) return document.due_date;
  if (!document.issue_date) return std::nullopt;
  const int days = std::clamp(company.default_payment_days.value_or(14), 0, 365);
  return add_days(*document.issue_date, days);
}

Result<PaymentState> payment_state(const DocumentRow& document, bool is_cancelled, std::span<const PaymentRow> payments,
                                   const CompanySettings& company, CivilDate today) {
  PaymentState state;
  for (const PaymentRow& p : payments) {
    // Counter-bookings are negative; a payment of 0 is no payment.
    if (p.amount_cents.value() == 0)
      return make_error("payment_invalid", "Eine Zahlung darf nicht 0 sein.",
                        "payment of " + std::to_string(p.amount_cents.value()) + " on " + format_iso(p.paid_on));
    auto sum = add_cents(state.paid_cents, p.amount_cents);
    if (!sum) return sum.error();
    state.paid_cents = *sum;
  }
  // Nothing is owed on a draft, a cancellation document or a cancelled document:
  // dunning and the open sums must never pick them up. What was paid on a cancelled
  // document is overpaid (to be paid back).
  const bool finalized = document.status == "finalized";
  const bool cancellation = document.doc_type == "cancellation";
  if (finalized && !cancellation) {
    const int64_t owed = is_cancelled ? 0 : std::max<int64_t>(0, document.total_gross_cents.value());
    state.open_cents = Cents(std::max<int64_t>(0, owed - state.paid_cents.value()));
    state.overpaid_cents = Cents(std::max<int64_t>(0, state.paid_cents.value() - owed));
  }
  state.due_date = due_date_of(document, company);

  if (!finalized) {
    state.effective_status = "draft";
  } else if (cancellation) {
    state.effective_status = "cancellation";
  } else if (is_cancelled) {
    state.effective_status = "cancelled";
  } else if (state.open_cents.value() == 0) {  // also a gross of 0 or below
    state.effective_status = "paid";
  } else if (state.due_date && today > *state.due_date) {
    state.effective_status = "overdue";
  } else if (state.paid_cents.value() > 0) {
    state.effective_status = "partial";
  } else {
    state.effective_status = "open";
  }
  return state;
}

}  // namespace velkor::sales::documents::engine
