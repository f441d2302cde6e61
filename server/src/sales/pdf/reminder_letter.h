// The reminder letter: a second layout on the invoices' display list, fonts, design,
// letterhead and footer. It names the recipient, the level, the invoice's number and
// dates, carries the reminder text and a table of the claim (open amount, fee,
// interest per segment, total, deadline); no tax rows, no e-invoice. PDF/A-3b like the
// invoices, and PNG pages for the preview. Plain records in, bytes out; thread-safe.
#pragma once

#include <string>
#include <vector>

#include "common/result.h"
#include "sales/pdf/display_list.h"
#include "sales/pdf/print_document.h"
#include "sales/pdf/text_measure.h"

namespace velkor::sales::pdf {

struct ClaimInterest {
  CivilDate from{2000, 1, 1};
  CivilDate to{2000, 1, 1};
  int days = 0;
  int64_t amount_cents = 0;
  std::string rate;  // "9,12"
  int64_t interest_cents = 0;
};

struct ReminderLetter {
  // The invoice as printed (letterhead, recipient, design, number and dates).
  PrintDocument invoice;
  std::string level_name;  // "1. Mahnung"
  CivilDate letter_date{2000, 1, 1};
  CivilDate due_by{2000, 1, 1};
  std::string text;  // the body with its placeholders filled
  int64_t open_cents = 0;
  int64_t fee_cents = 0;
  std::vector<ClaimInterest> interest;
  int64_t total_cents = 0;
  std::string created;  // ISO timestamp of the run, for the PDF's metadata
};

Result<DisplayList> layout_reminder(const ReminderLetter& letter, const TextMeasure& measure);
Result<std::string> reminder_pdf(const ReminderLetter& letter);
Result<std::vector<std::string>> reminder_pages(const ReminderLetter& letter, double scale);

}  // namespace velkor::sales::pdf
