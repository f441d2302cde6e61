// The dunning procedures and functions, for the composition root:
//   dunning_candidates(p_workspace_id): the area's invoices due for their next level,
//     with fee, interest (and its segments) and total; module `invoices`, viewing.
//   mahnung_erzeugen(p_document_id, p_level, p_due_by): recomputes the candidate and, in
//     one transaction, records the run with the server's figures, raises the invoice's
//     dunning level and, with an e-mail address in the recipient, writes a mail draft.
//     Refused when the invoice is no longer due for that level; editing invoices.
//   basiszins_speichern(p_valid_from, p_rate_percent): the installation owner only.
//   basiszins_luecken(): the half-year dates without a base rate.
//   functions mahnung-pdf, mahnung-vorschau, mahnung-senden (functions.h).
// Thread-safe once registered.
#pragma once

#include <functional>

#include "platform/auth/mailer.h"
#include "platform/jobs/scheduler.h"
#include "platform/rpc/registry.h"

namespace velkor::sales::dunning {

struct MailServices {
  std::function<auth::Mailer*()> mailer;  // the system mail, known once the server runs
  bool smtp = false;                      // an SMTP server is set: the outbox folder is not the customer
};

void register_procedures(rpc::Registry& registry, MailServices mail);
// mahnwesen.ueberfaellig, hourly (so also soon after start): records invoices that fell overdue.
void register_jobs(jobs::Scheduler& scheduler);

}  // namespace velkor::sales::dunning
