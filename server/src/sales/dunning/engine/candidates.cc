/*
 * Builds the next reminder for one invoice. It drops invoices that are not overdue, have nothing
 * open or lack an active, reached next level. For the rest it fills a Candidate with the open
 * amount, the level fee, interest from default_interest and their sum.
 */
#include "sales/dunning/engine/candidates.h"

namespace velkor::sales::dunning {

std::optional<Candidate> candidate_for(const Invoice& invoice, const std::vector<Level>& levels, CivilDate today,
                                       const BaseRates& base_rates) {
  // A due date equal to today is not yet overdue.
  if (!invoice.finalized || invoice.cancelled || invoice.due_date >= today) return std::nullopt;
  const int64_t open = open_at(invoice.owed_cents, invoice.payments, today);
  if (open <= 0) return std::nullopt;
  const int next = invoice.dunning_level + 1;
  const Level* level = nullptr;
  // If several levels share a number, the last one in the list wins.
  for (const Level& l : levels)
    if (l.level == next) level = &l;
  if (!level || !level->active) return std::nullopt;
  const int overdue = days_between(invoice.due_date, today);
  if (overdue < level->days_after_due) return std::nullopt;

  Candidate c;
  c.document_id = invoice.id;
  c.number = invoice.number;
  c.recipient = invoice.recipient;
  c.due_date = invoice.due_date;
  c.days_overdue = overdue;
  c.next_level = next;
  c.level_name = level->name;
  c.open_cents = open;
  c.fee_cents = level->fee_cents;
  c.statutory = level->statutory;
  // Statutory levels compute from base rates and the firm flag; other levels use the level's fixed
  // interest.
  const InterestRule rule{level->statutory ? RateKind::kStatutory : RateKind::kFixed, level->interest, invoice.firm};
  c.interest = default_interest(invoice.owed_cents, invoice.payments, invoice.due_date, today, rule, base_rates);
  c.interest_cents = c.interest.cents;
  // Shown rate: the last segment's rate, or the level's own rate when no interest segment exists.
  c.rate = c.interest.segments.empty() ? level->interest : c.interest.segments.back().rate;
  c.total_cents = c.open_cents + c.fee_cents + c.interest_cents;
  return c;
}

}  // namespace velkor::sales::dunning
