// Where an area's address book lives: the area's company when it has one (firms and
// persons are shared by all areas of a company), else the area itself. Shared by the
// address-book procedures and the trash. Pure database reads; thread-safe per session.
#pragma once

#include <string>
#include <vector>

#include "common/result.h"
#include "platform/db/database.h"
#include "platform/db/values.h"

namespace velkor::sales {

struct BookScope {
  std::string column;  // "unternehmen_id" or "workspace_id"
  std::string id;
};

// Errors: "P0001" when the area does not exist (or is deleted).
Result<BookScope> book_scope(db::Session& session, const std::string& area_id);

// The columns of a table, or an empty list when the database has no such table
// (an older installation): callers skip what is not there yet.
Result<std::vector<std::string>> table_columns(db::Session& session, const std::string& table);

using db::text_of;

}  // namespace velkor::sales
