/*
 * Tests payment_state and due_date_of with a document issued on 2026-03-01 and payments dated
 * 2026-03-05. Each table case checks the effective status together with the paid, open and
 * overpaid cents. Default CompanySettings leave the payment days unset, so the due date falls on
 * issue date plus 14.
 */
#include "sales/documents/engine/payment_state.h"

#include <gtest/gtest.h>

namespace velkor::sales::documents::engine {
namespace {

// The due date stays empty unless one is passed, so due_date_of adds the payment days to the issue
// date.
DocumentRow finalized(int64_t gross, std::optional<CivilDate> due = {}) {
  DocumentRow d;
  d.status = "finalized";
  d.issue_date = CivilDate{2026, 3, 1};
  d.due_date = due;
  d.total_gross_cents = Cents(gross);
  return d;
}

// The status stays "finalized", so the doc type alone decides "cancellation" and the zero open
// amount.
DocumentRow cancellation(int64_t gross) {
  DocumentRow d = finalized(gross);
  d.doc_type = "cancellation";
  return d;
}

// Every payment carries the same date, since payment_state does not read it for the status.
std::vector<PaymentRow> paid(std::initializer_list<int64_t> amounts) {
  std::vector<PaymentRow> out;
  for (int64_t a : amounts) out.push_back({Cents(a), {2026, 3, 5}});
  return out;
}

// 2026-03-01 + 14 gives 2026-03-15. A today equal to that date is not later, so the case stays
// "open", and 03-16 is "overdue". 12000 paid on 11900 leaves 100 overpaid. +11900 and -11900 sum
// to 0, so the case is "open", not "partial".
TEST(PaymentState, EffectiveStatusTable) {
  // Default payment days 14: due on 2026-03-15 unless the document says otherwise.
  struct Case {
    const char* name;
    DocumentRow doc;
    bool cancelled;
    std::vector<PaymentRow> payments;
    CivilDate today;
    const char* status;
    int64_t paid;
    int64_t open;
    int64_t overpaid = 0;
  } cases[] = {
      {"open until the due day", finalized(11900), false, {}, {2026, 3, 15}, "open", 0, 11900},
      {"overdue the day after", finalized(11900), false, {}, {2026, 3, 16}, "overdue", 0, 11900},
      {"partial", finalized(11900), false, paid({5000}), {2026, 3, 10}, "partial", 5000, 6900},
      {"partial past due is overdue", finalized(11900), false, paid({5000}), {2026, 4, 1}, "overdue", 5000, 6900},
      {"paid in two parts", finalized(11900), false, paid({5000, 6900}), {2026, 4, 1}, "paid", 11900, 0},
      {"overpaid leaves nothing open", finalized(11900), false, paid({12000}), {2026, 4, 1}, "paid", 12000, 0, 100},
      {"a counter-booking reopens", finalized(11900), false, paid({11900, -11900}), {2026, 3, 10}, "open", 0, 11900},
      {"own due date wins", finalized(11900, CivilDate{2026, 5, 1}), false, {}, {2026, 4, 30}, "open", 0, 11900},
      {"cancelled owes nothing, paid goes back",
       finalized(11900),
       true,
       paid({100}),
       {2026, 9, 1},
       "cancelled",
       100,
       0,
       100},
      {"cancellation document", cancellation(-11900), false, {}, {2026, 9, 1}, "cancellation", 0, 0},
      {"negative gross credit", finalized(-500), false, {}, {2026, 9, 1}, "paid", 0, 0},
      {"draft", DocumentRow{}, false, {}, {2026, 9, 1}, "draft", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The empty braces pass default company settings, which means 14 payment days.
    auto s = payment_state(c.doc, c.cancelled, c.payments, {}, c.today);
    ASSERT_TRUE(s.ok()) << s.error().message;
    EXPECT_EQ(s->effective_status, c.status);
    EXPECT_EQ(s->paid_cents.value(), c.paid);
    EXPECT_EQ(s->open_cents.value(), c.open);
    EXPECT_EQ(s->overpaid_cents.value(), c.overpaid);
  }
}

// Zero days puts the due date on the issue day, 30 days gives 2026-03-31, and without issue or due
// date there is none.
TEST(PaymentState, DueDateFromTheCompanysPaymentDays) {
  CompanySettings company;
  DocumentRow d = finalized(100);
  EXPECT_EQ(due_date_of(d, company), (CivilDate{2026, 3, 15}));
  company.default_payment_days = 0;
  EXPECT_EQ(due_date_of(d, company), (CivilDate{2026, 3, 1}));
  company.default_payment_days = 30;
  EXPECT_EQ(due_date_of(d, company), (CivilDate{2026, 3, 31}));
  d.issue_date.reset();
  EXPECT_EQ(due_date_of(d, company), std::nullopt);
}

TEST(PaymentState, BadPaymentsAreErrorsNotZeros) {
  // A payment of 0 fails the whole call instead of being skipped.
  auto zero = payment_state(finalized(100), false, paid({0}), {}, {2026, 3, 2});
  ASSERT_FALSE(zero.ok());
  EXPECT_EQ(zero.error().message, "Eine Zahlung darf nicht 0 sein.");
  // kMaxSafeCents plus 1 leaves the safe range in the cents guard, and the error is returned
  // rather than a wrapped sum.
  auto huge = payment_state(finalized(100), false, paid({kMaxSafeCents, 1}), {}, {2026, 3, 2});
  ASSERT_FALSE(huge.ok());
  EXPECT_EQ(huge.error().code, "cents_out_of_range");
}

}  // namespace
}  // namespace velkor::sales::documents::engine
