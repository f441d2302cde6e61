// Compiles a parsed read (select, filters, embeds, order, range) for one table into a
// single SQL statement that builds the JSON answer inside the database. Every name is
// checked against the catalog, every value is bound, and the caller's scope is added
// to the table and to every embedded table. Pure: no I/O; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/db/database.h"
#include "platform/rest/access.h"
#include "platform/rest/catalog.h"
#include "platform/rest/rest_query.h"

namespace velkor::rest {

struct CompiledSql {
  std::string sql;
  std::vector<db::Value> params;
};

// Collects bound values and hands out their placeholders.
class SqlParams {
 public:
  explicit SqlParams(const db::Dialect& dialect) : dialect_(dialect) {}
  std::string bind(db::Value value);
  std::vector<db::Value>& values() { return values_; }
  const db::Dialect& dialect() const { return dialect_; }

 private:
  const db::Dialect& dialect_;
  std::vector<db::Value> values_;
};

struct ReadPlan {
  const Table* table = nullptr;
  const RestQuery* query = nullptr;
  std::optional<int64_t> limit;  // after merging the Range header
  std::optional<int64_t> offset;
  // Restricts the rows further, e.g. to the rows a write just touched: a boolean SQL
  // condition over the alias "t0" with its values already bound in `params`.
  std::string extra_condition;
  bool with_count = false;  // also answer "total": all matching rows, regardless of the range
};

// SQL returning one row with the columns "body" (the JSON array of the selected rows)
// and "total" (the count of all matching rows when asked, else null).
// Errors: 42703 (unknown column), PGRST200/PGRST201 (no or ambiguous relation),
// PGRST100 (unsupported grammar), 42704 (unknown cast).
Result<std::string> compile_read(const Catalog& catalog, const Access& access, const ReadPlan& plan, SqlParams& params);

// The WHERE condition (alias "t0") of the query's filters and the caller's scope for
// `action`: used by updates and deletes to choose their rows.
Result<std::string> compile_condition(const Catalog& catalog, const Access& access, const Table& table,
                                      const RestQuery& query, Action action, SqlParams& params);

// The scope condition for one table alias and action ("1" when unrestricted).
std::string scope_condition(const Access& access, const Table& table, const std::string& alias, Action action,
                            SqlParams& params);

// Converts a JSON value to the bound value of a column of this type.
db::Value json_to_value(const nlohmann::json& value, ColumnType type);

}  // namespace velkor::rest
