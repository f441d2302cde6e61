// The database seam. Procedures and the REST layer speak to a Database through
// sessions (one connection inside one transaction) with bound values only; the
// Dialect says how SQL differs between the embedded SQLite file and PostgreSQL.
// A Database is thread-safe: many readers run at once, writes run one at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/clock.h"
#include "common/result.h"

namespace velkor::db {

// A bound value or a result cell. Booleans travel as integers 0/1, JSON as text.
using Value = std::variant<std::nullptr_t, int64_t, double, std::string>;

struct Rows {
  std::vector<std::string> columns;
  std::vector<std::vector<Value>> rows;
  int64_t changes = 0;  // rows touched by the last write statement
};

class Dialect {
 public:
  virtual ~Dialect() = default;
  virtual std::string name() const = 0;
  // Placeholder for the n-th bound value (1-based): "?1" or "$1".
  virtual std::string placeholder(size_t n) const = 0;
  // Case-insensitive LIKE that folds German letters: a boolean SQL expression.
  virtual std::string ilike(std::string_view expr, std::string_view pattern) const = 0;
  // JSON building blocks for answers assembled inside the database.
  virtual std::string json_object(const std::vector<std::pair<std::string, std::string>>& members) const = 0;
  virtual std::string json_array_agg(std::string_view expr, std::string_view order_by) const = 0;
  virtual std::string json_empty_array() const = 0;
  // A JSON array holding one JSON value.
  virtual std::string json_array_of(std::string_view expr) const = 0;
  // Wraps a text column that holds JSON so that it is embedded as JSON, not as a string.
  virtual std::string json_value(std::string_view expr) const = 0;
  virtual std::string json_bool(std::string_view expr) const = 0;
  // expr->'key' / expr->>'key' on a JSON column.
  virtual std::string json_get(std::string_view expr, std::string_view key_placeholder, bool as_text) const = 0;
  // expr is one of the items of a bound JSON array (any length, one placeholder).
  virtual std::string in_json_array(std::string_view expr, std::string_view placeholder) const = 0;
  // JSON containment: every element (array) or member (object) of needle is in hay.
  virtual std::string json_contains(std::string_view hay, std::string_view needle) const = 0;
  virtual std::string json_overlaps(std::string_view a, std::string_view b) const = 0;
  // `expr IS TRUE` / `expr IS FALSE` for a boolean column (stored 0/1): never null.
  virtual std::string truth(std::string_view expr, bool value) const = 0;
  // A condition that always (true) or never holds.
  virtual std::string literal(bool value) const = 0;
  // Appended to a SELECT that reads a row the transaction will change (a counter), so
  // that concurrent writers wait for each other instead of reading the same value.
  virtual std::string for_update() const = 0;
  // Run first in each migration's transaction, so that servers starting together
  // migrate one after the other; empty where writers are serialised anyway.
  virtual std::string migration_lock_sql() const = 0;
  // Appended to text expressions in ORDER BY so that names sort in German order.
  virtual std::string text_collation() const = 0;
  // The hidden column that names a row of a table for the length of a transaction.
  virtual std::string row_locator() const = 0;
  // The LIMIT value meaning "no limit" (with an OFFSET).
  virtual std::string no_limit() const = 0;
  // Introspection, each with the table or view name as the only bound value:
  //   object_kind_sql   → one row ("table" | "view") or none
  //   columns_sql       → name, declared type, not null (0/1), default text or null, primary key (0/1)
  //   foreign_keys_sql  → column, referenced table, referenced column (null: the primary key)
  //   tables_sql        → the names of all tables (no bound value)
  virtual std::string object_kind_sql() const = 0;
  virtual std::string tables_sql() const = 0;
  virtual std::string columns_sql() const = 0;
  virtual std::string foreign_keys_sql() const = 0;
};

// Quotes an identifier that the catalog has already checked. Embedded quotes are
// doubled all the same, so even a wrong caller cannot break out.
std::string quote_ident(std::string_view name);

// The error for the first bound text that holds a NUL character, or ok. PostgreSQL
// cannot store NUL in text (libpq would even cut the value short there) while SQLite
// keeps it, so both engines refuse such a value in Session::query before it runs:
// code "22021", "Text darf kein Nullzeichen (\u0000) enthalten.", the value's number
// in the detail. NUL in a JSON value travels as the escape \u0000 and is not an error.
Status refuse_nul_text(const std::vector<Value>& params);

class Session {
 public:
  virtual ~Session() = default;
  // Runs one statement with bound values. Errors carry the PostgreSQL SQLSTATE as code
  // ("23505", "23503", "23514", "23502", "57014", "42P01", "XX000"; "22021" for a
  // bound text holding NUL, see refuse_nul_text).
  virtual Result<Rows> query(std::string_view sql, const std::vector<Value>& params = {}) = 0;
  // Runs several statements without bound values (migrations only).
  virtual Status execute_script(std::string_view sql) = 0;
  virtual const Dialect& dialect() const = 0;
};

using SessionWork = std::function<Status(Session&)>;

// One row changed by a committed write transaction: every column's value before and
// after, in the table's column order (the order of Dialect::columns_sql).
struct RowChange {
  enum class Kind { Insert, Update, Delete };
  Kind kind = Kind::Insert;
  std::string table;
  std::vector<Value> old_values;  // Update and Delete
  std::vector<Value> new_values;  // Insert and Update
};

// Receives the row changes of one committed transaction, in statement order, on the
// committing thread and in commit order. Must be quick and must not use the database.
using ChangeObserver = std::function<void(std::vector<RowChange>&& changes)>;

class Database {
 public:
  virtual ~Database() = default;
  // Runs work in one read-only transaction. A statement running longer than the
  // time limit fails with 57014.
  virtual Status read(const SessionWork& work) = 0;
  // Runs work in one write transaction, committed when work succeeds, rolled back
  // otherwise. Writers queue; a writer waiting longer than the queue limit fails
  // with 57014.
  virtual Status write(const SessionWork& work) = 0;
  virtual const Dialect& dialect() const = 0;
  // The server's clock: the day of the SQL function vk_today() (today.h) and the time
  // migrations are recorded with.
  virtual const Clock& clock() const = 0;
  // From now on, every committed write that changes rows of `tables` is reported to
  // `observer`, whichever code wrote it; rolled-back work is never reported. Call once
  // before serving; not thread-safe against running writes.
  virtual void observe_changes(std::set<std::string> tables, ChangeObserver observer) = 0;
  // How an acknowledged commit reaches the disk, as read from the engine when it was
  // opened: one German line for the start output, e.g. "SQLite (WAL,
  // synchronous=FULL: jede bestätigte Änderung ist auf der Platte)".
  virtual std::string durability() const = 0;
  // Connections of the server's own pool: in use now and at most. Engines whose server
  // counts them itself (PostgreSQL) answer nothing; ask the engine there.
  struct PoolFigures {
    int in_use = 0;
    int max = 0;
  };
  virtual std::optional<PoolFigures> pool_figures() const { return std::nullopt; }
};

}  // namespace velkor::db
