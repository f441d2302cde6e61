// The reminder letter's record gathered from the tables: for a recorded run (its
// stored figures and text) or for a candidate with a chosen deadline (the preview).
// Plain functions over one session.
#pragma once

#include <string>

#include "platform/db/database.h"
#include "sales/dunning/reading.h"
#include "sales/pdf/reminder_letter.h"

namespace velkor::sales::dunning {

// A run as stored.
struct Run {
  std::string id, workspace_id, document_id, number, recipient_email, subject, body;
  int level = 0;
  std::string created_at;
  bool sent = false;
};

// Errors "P0001" when there is no such run.
Result<Run> load_run(db::Session& s, const std::string& run_id);
Result<pdf::ReminderLetter> run_letter(db::Session& s, const std::string& run_id);
Result<pdf::ReminderLetter> preview_letter(db::Session& s, const Reminder& r, CivilDate today, CivilDate due_by);

}  // namespace velkor::sales::dunning
