// Which invoices are due for their next reminder, with fee, interest and total. An
// invoice is a candidate when it is finalised, not cancelled, has an amount open and
// its due date lies before today; its next level is the last one run + 1, and it is
// listed when that level exists, is active and the days overdue reach the level's
// days_after_due. Pure; thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sales/dunning/engine/interest.h"

namespace velkor::sales::dunning {

struct Level {
  int level = 0;
  std::string name;
  int days_after_due = 0;
  int64_t fee_cents = 0;
  Millipercent interest = 0;
  bool statutory = false;  // zins_art "gesetzlich"
  std::string subject, body;
  bool active = true;
};

struct Invoice {
  std::string id;
  std::string number;
  std::string recipient;  // display text
  bool firm = false;      // the frozen recipient names a company or a VAT id
  std::optional<CivilDate> issue_date;
  CivilDate due_date{2000, 1, 1};
  int64_t owed_cents = 0;  // the gross total (0 once cancelled)
  std::vector<Payment> payments;
  int dunning_level = 0;
  bool finalized = false;
  bool cancelled = false;
};

struct Candidate {
  std::string document_id;
  std::string number;
  std::string recipient;
  CivilDate due_date{2000, 1, 1};
  int days_overdue = 0;
  int next_level = 0;
  std::string level_name;
  int64_t open_cents = 0;
  int64_t fee_cents = 0;
  int64_t interest_cents = 0;
  int64_t total_cents = 0;
  // The yearly rate shown in the dialog: the level's, or for the statutory rule the
  // rate of the last day.
  Millipercent rate = 0;
  bool statutory = false;
  Interest interest;
};

// The candidate for one invoice, or nullopt when it is none today.
std::optional<Candidate> candidate_for(const Invoice& invoice, const std::vector<Level>& levels, CivilDate today,
                                       const BaseRates& base_rates);

}  // namespace velkor::sales::dunning
