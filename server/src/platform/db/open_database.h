// Opens the database an installation's settings name: PostgreSQL when an address
// postgresql://… is set, else the SQLite file (the default). Errors: "db_open".
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "common/clock.h"
#include "platform/db/database.h"

namespace velkor::db {

struct DatabaseChoice {
  std::string sqlite_path;
  std::string postgres_url;  // wins when set
  std::chrono::milliseconds statement_timeout{8000};
  const Clock* clock = nullptr;  // the server's clock (Database::clock); the system clock when none is given
};

Result<std::unique_ptr<Database>> open_database(const DatabaseChoice& choice);

}  // namespace velkor::db
