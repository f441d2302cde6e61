// The reminder letter's server functions:
//   mahnung-pdf {run_id}: the run's letter as PDF/A-3b (reading invoices of its area).
//   mahnung-vorschau {document_id, due_by}: the candidate's letter as PNG pages with the
//     subject and text filled for that deadline (reading invoices).
//   mahnung-senden {run_id, subject?, text?}: the run's mail through the system mail
//     with the letter attached, sender name the company's, Reply-To the letterhead's
//     address; sent_at is set only when the mail server accepted it. Without an SMTP
//     server nothing is sent and nothing set (editing invoices).
#pragma once

#include "platform/rpc/registry.h"
#include "sales/dunning/procedures.h"

namespace velkor::sales::dunning {

void register_functions(rpc::Registry& registry, MailServices mail);

}  // namespace velkor::sales::dunning
