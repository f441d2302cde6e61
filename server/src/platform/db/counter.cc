/*
 * Takes the next value of a counter row. It reads the row under the dialect's row lock and writes
 * it back raised by one, in the caller's transaction.
 */
#include "platform/db/counter.h"

#include <string>

namespace velkor::db {

Result<int64_t> take_next_value(Session& s, std::string_view table, std::string_view counter_column,
                                std::string_view key_column, const Value& key) {
  const Dialect& d = s.dialect();
  // Both statements share this WHERE clause with the key as first bound value. The UPDATE binds
  // the new value second, so a stored 41 becomes 42.
  std::string where = " WHERE " + quote_ident(key_column) + " = " + d.placeholder(1);
  auto current =
      s.query("SELECT " + quote_ident(counter_column) + " FROM " + quote_ident(table) + where + d.for_update(), {key});
  if (!current) return current.error();
  if (current->rows.empty())
    return make_error("P0002", "Der Zähler fehlt.", std::string(table) + " hat keine passende Zeile");
  const int64_t* value = std::get_if<int64_t>(&current->rows[0][0]);
  if (!value) return make_error("22003", "Der Zähler ist keine ganze Zahl.", std::string(table));
  int64_t next = *value + 1;
  auto stored =
      s.query("UPDATE " + quote_ident(table) + " SET " + quote_ident(counter_column) + " = " + d.placeholder(2) + where,
              {key, next});
  if (!stored) return stored.error();
  return next;
}

}  // namespace velkor::db
