// The stored tax bookings of a period as the reports add them up. Sales count by the
// accrual day (delivery, else issue date) or, on a cash basis, by the payments of
// their document spread over its groups; purchases always by their invoice date. The
// amounts of a cash row are the paid share. Thread-safe per session.
#pragma once

#include <string>
#include <vector>

#include "common/result.h"
#include "platform/db/database.h"

namespace velkor::books::tax {

struct PeriodBooking {
  std::string source, source_id, type, side, category, rate, day, invoice_day;
  std::string country, country_class, vat_id, party, number, raw_country;
  std::string kz_base, kz_tax, kz_input, euer_line, zm_kind, oss_class, input_group, origin, note;
  bool small_business = false;
  int64_t count = 1;  // rows summed into this one (period_sums)
  int64_t net = 0, tax = 0, gross = 0, base = 0, owed = 0, input = 0, not_deductible = 0, euer = 0;
};

// Which rows: one area (`workspace_id`) or every area of a company (`unternehmen_id`).
struct Scope {
  std::string column;  // "workspace_id" or "unternehmen_id"
  std::vector<std::string> ids;
};

enum class Basis { Accrual, Cash };

// Rows of [from, to] (ISO days, both included). `sales_basis` decides the sales side;
// purchases come by invoice date unless `purchases_when_paid` (the EÜR: paid_on, else
// the expense date when no due date is set).
Result<std::vector<PeriodBooking>> period_bookings(db::Session& s, const Scope& scope, const std::string& from,
                                                   const std::string& to, Basis sales_basis,
                                                   bool purchases_when_paid = false);

// The same rows summed per reading (side, category, Kennzahlen, country class, OSS
// class): what the VAT return needs, added up by the database on an accrual basis.
// On a cash basis the rows are spread per document first (period_bookings).
Result<std::vector<PeriodBooking>> period_sums(db::Session& s, const Scope& scope, const std::string& from,
                                               const std::string& to, Basis sales_basis);

}  // namespace velkor::books::tax
