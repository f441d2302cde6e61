// /rest/v1/<table>: reads, inserts, upserts, updates and deletes with the grammar of
// the REST table interface, under the caller's rights. Thread-safe: each call reads
// its own access and runs in its own transaction.
#pragma once

#include <string_view>

#include "common/clock.h"
#include "platform/db/database.h"
#include "platform/http/http_message.h"
#include "platform/rest/access.h"
#include "platform/rest/catalog.h"

namespace velkor::rest {

struct RestContext {
  const Catalog& catalog;
  db::Database& database;
  const Clock& clock;                     // created_at and updated_at of written rows
  std::size_t max_rows_per_write = 1000;  // rows of one insert or upsert; more is 413
};

// `params` are the request's query pairs without the installation key.
http::HttpResponse handle_table(const RestContext& context, const Caller& caller, const http::HttpRequest& request,
                                const std::vector<std::pair<std::string, std::string>>& params,
                                std::string_view table_name);

// Wants the client a single object (Accept: application/vnd.pgrst.object+json)?
bool wants_single_object(const http::HttpRequest& request);

// Reduces a JSON array answer to its only element; PGRST116 when it has 0 or several.
Result<nlohmann::json> single_object(const nlohmann::json& rows);

}  // namespace velkor::rest
