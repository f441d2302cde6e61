// "Today" as the database sees it: the server's day from its clock, which views and
// triggers read through the SQL function vk_today() on both engines (SQLite: a function
// of each connection; PostgreSQL: the setting velkor.today of each transaction), so
// that "overdue" and a new document's date follow the server, not the machine the
// database runs on. Thread-safe.
#pragma once

#include <string>

#include "common/clock.h"

namespace velkor::db {

// "YYYY-MM-DD" of clock.now() in the server's time zone (dates.h, civil_date_at).
std::string server_day(const Clock& clock);

}  // namespace velkor::db
