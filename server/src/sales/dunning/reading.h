// What the dunning procedures and functions read from the tables, as engine records:
// an area's reminder levels (company-wide where the area has a company), the base
// rates, the overdue invoices with their payments, and the candidates computed from
// them. Plain functions over one session; thread-safe per session.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/json_fields.h"
#include "platform/db/database.h"
#include "sales/dunning/engine/candidates.h"

namespace velkor::sales::dunning {

Result<std::vector<Level>> load_levels(db::Session& s, const std::string& area);
Result<BaseRates> load_base_rates(db::Session& s);

// A candidate with what the texts and the letter need beside the figures.
struct Reminder {
  Candidate candidate;
  Invoice invoice;
  Level level;
  std::string workspace_id;
  std::string recipient_email;  // "" when the frozen recipient has none
  Json recipient = Json::object();
};

// The area's candidates on `today`, oldest due date first.
Result<std::vector<Reminder>> area_reminders(db::Session& s, const std::string& area, CivilDate today);
// One invoice's candidate; nullopt when it is none today. `lock` locks the invoice row.
Result<std::optional<Reminder>> invoice_reminder(db::Session& s, const std::string& document_id, CivilDate today,
                                                 bool lock);

// Subject and body of the level with the seven placeholders filled.
std::pair<std::string, std::string> reminder_texts(const Reminder& r, CivilDate due_by);

// The candidate as the procedures answer it.
Json candidate_json(const Reminder& r);
// The interest segments as stored with a run and shown in the dialog.
Json segments_json(const Interest& interest);

}  // namespace velkor::sales::dunning
