// Gapless counters (document numbers): the next value of a counter row, taken inside
// the caller's write transaction. The row is read with Dialect::for_update(), so
// concurrent writers — also of other server processes on PostgreSQL — wait for each
// other; a rolled-back transaction gives its value back. Thread-safe as its Session.
#pragma once

#include <string_view>

#include "platform/db/database.h"

namespace velkor::db {

// Raises `counter_column` of the row whose `key_column` equals `key` by one and
// answers the new value. The table and column names are the caller's constants, never
// input. Errors: the session's; "P0002" when no such row exists; "22003" when the
// stored value is not an integer.
Result<int64_t> take_next_value(Session& s, std::string_view table, std::string_view counter_column,
                                std::string_view key_column, const Value& key);

}  // namespace velkor::db
