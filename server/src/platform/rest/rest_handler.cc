/*
 * Serves table requests. handle_table parses the query under a 128 KiB limit, looks the table up
 * in the catalog, and sends GET and HEAD to read_rows and every other method to write_rows.
 * read_rows builds a ReadPlan and narrows it by any Range header. Inside one database read it
 * loads the caller's access, checks the vault, then compiles and runs the SQL, taking the JSON
 * body and the optional total from the single result row. The answer carries Content-Range,
 * becomes one object when Accept asks for that, and is 206 when a Range header was sent and fewer
 * rows than the total came back.
 */
#include "platform/rest/rest_handler.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "common/json_reader.h"
#include "platform/rest/api_error.h"
#include "platform/rest/read_compiler.h"
#include "platform/rest/rest_parser.h"
#include "platform/rest/rest_writes.h"

namespace velkor::rest {
namespace {

using nlohmann::json;

// Offset and row count taken from a Range header; the limit stays empty for an open end such as
// "5-".
struct Range {
  std::optional<int64_t> offset;
  std::optional<int64_t> limit;
};

// "Range: 0-9" (also "items=0-9", open end "5-").
std::optional<Range> parse_range(std::string_view header) {
  // Everything up to and including the first '=' is dropped, so "items=0-9" reads as "0-9".
  if (auto eq = header.find('='); eq != std::string_view::npos) header.remove_prefix(eq + 1);
  size_t dash = header.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  int64_t from = 0, to = 0;
  auto a = std::from_chars(header.data(), header.data() + dash, from);
  // The start must fill the whole text before the dash; "-5" leaves it empty, so from_chars fails
  // and the header is ignored.
  if (a.ec != std::errc() || a.ptr != header.data() + dash || from < 0) return std::nullopt;
  Range r;
  r.offset = from;
  std::string_view rest = header.substr(dash + 1);
  if (!rest.empty()) {
    auto b = std::from_chars(rest.data(), rest.data() + rest.size(), to);
    // For example, "5-14" gives offset 5 and limit 10, while "9-5" is rejected because the end
    // lies before the start.
    if (b.ec != std::errc() || b.ptr != rest.data() + rest.size() || to < from) return std::nullopt;
    r.limit = to - from + 1;
  }
  return r;
}

// Any value that is not an integer, such as a null count, reads as 0.
int64_t as_int(const db::Value& v) {
  if (auto* n = std::get_if<int64_t>(&v)) return *n;
  return 0;
}

// A value that is not text reads as "[]", so the body becomes an empty array.
std::string as_text(const db::Value& v) {
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  return "[]";
}

http::HttpResponse read_rows(const RestContext& ctx, const Caller& caller, const http::HttpRequest& req,
                             const Table& table, const RestQuery& query) {
  ReadPlan plan;
  plan.table = &table;
  plan.query = &query;
  plan.limit = query.limit;
  plan.offset = query.offset;
  if (auto header = req.header("Range")) {
    if (auto range = parse_range(*header)) {
      // The Range offset is added to the query's own offset: offset=10 with Range 0-9 starts at
      // row 10.
      int64_t from = range->offset.value_or(0) + plan.offset.value_or(0);
      plan.offset = from;
      // The smaller of the two limits wins: limit=5 with Range 0-9 (10 rows) reads 5.
      if (range->limit) plan.limit = plan.limit ? std::min(*plan.limit, *range->limit) : *range->limit;
    }
  }
  plan.with_count = query.prefer.count != Prefer::Count::None;
  std::string body;
  std::optional<int64_t> total;
  Status st = ctx.database.read([&](db::Session& s) -> Status {
    auto access = Access::load(s, caller);
    if (!access) return access.error();
    if (auto open = access->vault_check(*plan.table); !open) return open;
    SqlParams params(s.dialect());
    auto sql = compile_read(ctx.catalog, *access, plan, params);
    if (!sql) return sql.error();
    auto rows = s.query(*sql, params.values());
    if (!rows) return rows.error();
    // The body is the first column of the first row; when a count was asked for, the total is the
    // second column.
    body = as_text(rows->rows.at(0).at(0));
    if (plan.with_count) total = as_int(rows->rows.at(0).at(1));
    return ok_status();
  });
  bool signed_in = caller.role != Caller::Role::Anon;
  if (!st) return error_response(st.error(), signed_in);

  // The body is parsed only to count its rows; text that is not a JSON array counts as 0.
  json rows = read_json_or_discarded(body);
  size_t n = rows.is_array() ? rows.size() : 0;
  int64_t first = plan.offset.value_or(0);
  // PGRST103 only when the page is empty, the offset is above 0 and the offset is at or past the
  // total. Offset 20 with 15 rows fails, but an empty table read from offset 0 does not.
  if (total && n == 0 && first > 0 && first >= *total)
    return error_response(make_error("PGRST103", "Requested range not satisfiable",
                                     "An offset of " + std::to_string(first) + " was requested, but there are only " +
                                         std::to_string(*total) + " rows."),
                          signed_in);
  http::HttpResponse r;
  // For example, first 10 and 5 rows give "10-14". An empty page gives "*", and the total is "*"
  // unless counted.
  std::string range_text =
      n == 0 ? "*" : std::to_string(first) + "-" + std::to_string(first + static_cast<int64_t>(n) - 1);
  r.headers.emplace_back("Content-Range", range_text + "/" + (total ? std::to_string(*total) : "*"));
  if (wants_single_object(req)) {
    auto one = single_object(rows);
    if (!one) return error_response(one.error(), signed_in);
    r.status = 200;
    r.content_type = "application/vnd.pgrst.object+json; charset=utf-8";
    // Bytes that are not valid UTF-8 are replaced rather than raising during serialisation.
    r.body = one->dump(-1, ' ', false, json::error_handler_t::replace);
    return r;
  }
  r.status = (req.header("Range") && total && static_cast<int64_t>(n) < *total) ? 206 : 200;
  r.content_type = "application/json; charset=utf-8";
  r.body = std::move(body);
  return r;
}

}  // namespace

// A substring search, so the type is also found inside a list of several media types.
bool wants_single_object(const http::HttpRequest& request) {
  auto accept = request.header("Accept");
  return accept && accept->find("application/vnd.pgrst.object+json") != std::string_view::npos;
}

Result<json> single_object(const json& rows) {
  size_t n = rows.is_array() ? rows.size() : 0;
  if (n == 1) return rows[0];
  return make_error("PGRST116", "JSON object requested, multiple (or no) rows returned",
                    "The result contains " + std::to_string(n) + " rows");
}

http::HttpResponse handle_table(const RestContext& ctx, const Caller& caller, const http::HttpRequest& req,
                                const std::vector<std::pair<std::string, std::string>>& params,
                                std::string_view table_name) {
  bool signed_in = caller.role != Caller::Role::Anon;
  ParseLimits limits;
  limits.max_query_bytes = 128 * 1024;  // matches the transport's limit for the request head
  auto query = parse_rest_query(req.method, params, req.header("Prefer").value_or(""), limits);
  if (!query) return error_response(query.error(), signed_in);
  // The query is parsed before the table is looked up, so a malformed query on an unknown table
  // reports PGRST100, not PGRST205.
  const Table* table = ctx.catalog.table(table_name);
  if (!table)
    return error_response(
        make_error("PGRST205", "Could not find the table 'public." + std::string(table_name) + "' in the schema cache"),
        signed_in);
  switch (query->method) {
    case RestMethod::Get:
    case RestMethod::Head:
      return read_rows(ctx, caller, req, *table, *query);
    default:
      return write_rows(ctx, caller, req, *table, *query);
  }
}

}  // namespace velkor::rest
