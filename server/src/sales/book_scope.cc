/*
 * Resolves which book an area's firms and persons belong to, and lists a table's columns through
 * the dialect's catalog queries.
 */
#include "sales/book_scope.h"

namespace velkor::sales {

Result<BookScope> book_scope(db::Session& session, const std::string& area_id) {
  auto r = session.query("SELECT unternehmen_id FROM workspaces WHERE id = ?1 AND deleted_at IS NULL", {area_id});
  if (!r) return r.error();
  if (r->rows.empty()) return make_error("P0001", "Diesen Bereich gibt es nicht.");
  std::string company = text_of(r->rows[0][0]);
  // A non-empty company id puts the book on the company, which all its areas share; otherwise the
  // area itself is the scope.
  if (!company.empty()) return BookScope{"unternehmen_id", company};
  return BookScope{"workspace_id", area_id};
}

Result<std::vector<std::string>> table_columns(db::Session& session, const std::string& table) {
  auto kind = session.query(session.dialect().object_kind_sql(), {table});
  if (!kind) return kind.error();
  std::vector<std::string> out;
  // A missing table yields an empty list, not an error; columns_sql runs only after
  // object_kind_sql has found the table.
  if (kind->rows.empty()) return out;
  auto cols = session.query(session.dialect().columns_sql(), {table});
  if (!cols) return cols.error();
  for (const auto& row : cols->rows) out.push_back(text_of(row[0]));
  return out;
}

}  // namespace velkor::sales
