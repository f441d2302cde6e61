// Inserts, upserts, updates and deletes on /rest/v1/<table>. Column rules (server-set
// and immutable columns) and the caller's scope are checked before anything is
// written; one request is one transaction, so a refused row leaves nothing behind.
#pragma once

#include "platform/rest/rest_handler.h"
#include "platform/rest/rest_query.h"

namespace velkor::rest {

http::HttpResponse write_rows(const RestContext& context, const Caller& caller, const http::HttpRequest& request,
                              const Table& table, const RestQuery& query);

}  // namespace velkor::rest
