/*
 * Lists and restores soft-deleted records of every registered trash kind. For each kind, kind_sql
 * looks at the table's actual columns and decides whether the kind takes part, which scope column
 * picks the area's rows and which SQL gives title and subtitle. papierkorb joins one SELECT per
 * kind with UNION ALL, so the database sorts and pages all kinds together.
 * papierkorb_wiederherstellen first checks that the one record is in the area's trash, then runs
 * the kind's restore hook or clears deleted_at.
 */
#include "sales/trash.h"

#include <algorithm>
#include <limits>

#include "common/timestamps.h"
#include "platform/kit/args.h"
#include "sales/address_book.h"
#include "sales/book_scope.h"

namespace velkor::sales {
namespace {

using db::quote_ident;
using rpc::TrashKind;

// One page of the trash at most; the interface reads page after page.
constexpr int64_t kPageRows = 1000;

bool has(const std::vector<std::string>& columns, const std::string& c) {
  return std::find(columns.begin(), columns.end(), c) != columns.end();
}

// Takes the order of wanted, not the table's. With {"legal_name", "website"} and only website
// present, the result is "website". An empty result means none was found.
std::string first_of(const std::vector<std::string>& columns, const std::vector<std::string>& wanted) {
  for (const auto& w : wanted)
    if (has(columns, w)) return w;
  return {};
}

// How a kind's rows are read: what names them and which rows belong to the area.
struct KindSql {
  // The SQL literal NULL keeps the column in the union when a kind has nothing to name it by.
  std::string title = "NULL";
  std::string subtitle = "NULL";
  std::string where;  // with ?1 = the scope id
  // The value bound to the where's placeholder.
  std::string scope_id;
  // False leaves the kind out: its table lacks deleted_at, id or the scope column.
  bool present = false;
};

Result<KindSql> kind_sql(db::Session& s, const TrashKind& kind, const std::string& area) {
  auto columns = table_columns(s, kind.table);
  if (!columns) return columns.error();
  KindSql k;
  // A missing column is not an error, so a database without a kind's soft-delete columns just
  // lists nothing for it.
  if (!has(*columns, "deleted_at") || !has(*columns, "id")) return k;
  auto scope = book_scope(s, area);
  if (!scope) return scope.error();
  // A table shared by a company's areas carries unternehmen_id; the others belong to one area.
  BookScope own =
      has(*columns, "unternehmen_id") && scope->column == "unternehmen_id" ? *scope : BookScope{"workspace_id", area};
  if (!has(*columns, own.column)) return k;
  k.present = true;
  k.where = quote_ident(own.column) + " = ?1";
  k.scope_id = own.id;
  // title_sql wins over title_columns and goes into the statement as written, so it must be a
  // valid expression over the table's columns.
  if (!kind.title_sql.empty()) {
    k.title = kind.title_sql;
  } else if (auto t = first_of(*columns, kind.title_columns); !t.empty()) {
    k.title = quote_ident(t);
  }
  if (auto st = first_of(*columns, kind.subtitle_columns); !st.empty()) k.subtitle = quote_ident(st);
  return k;
}

// Only text values become JSON strings; SQL NULL and any other type give JSON null.
Json nullable(const db::Value& v) { return std::holds_alternative<std::string>(v) ? Json(text_of(v)) : Json(); }

}  // namespace

void register_trash_kinds(rpc::Registry& registry) {
  // A firm comes back with the persons and links that left with it.
  registry.add_trash_kind(TrashKind{.entity_type = "company",
                                    .table = "companies",
                                    .module = "crm",
                                    .title_columns = {"name"},
                                    .subtitle_columns = {"legal_name", "website"},
                                    .title_sql = {},
                                    .restore = restore_company});
  // The title is the trimmed first and last name. When both are missing it falls back to the
  // email: two NULL names give ' ', which trims to '' and nullif turns into NULL.
  registry.add_trash_kind(TrashKind{
      .entity_type = "contact",
      .table = "contacts",
      .module = "crm",
      .title_columns = {},
      .subtitle_columns = {"email", "position"},
      .title_sql = "coalesce(nullif(trim(coalesce(first_name, '') || ' ' || coalesce(last_name, '')), ''), email)",
      .restore = {}});
  registry.add_trash_kind(TrashKind{.entity_type = "file",
                                    .table = "files",
                                    .module = "documents",
                                    .title_columns = {"name"},
                                    .subtitle_columns = {"mime_type"},
                                    .title_sql = {},
                                    .restore = {}});
}

// Optional p_limit (1–1000, default 1000) and p_offset (from 0) page through every
// deleted item, newest first; ties in time keep a fixed order (kind, id), so pages
// neither repeat nor skip a row.
static Result<int64_t> paging_param(const Json& args, const char* name, int64_t fallback, int64_t min, int64_t max) {
  // A missing or null value gives the fallback. A non-integer such as 1.5, or a value out of range
  // such as a limit of 0, gives error 22023.
  auto it = args.find(name);
  if (it == args.end() || it->is_null()) return fallback;
  if (!it->is_number_integer() || it->get<int64_t>() < min || it->get<int64_t>() > max)
    return make_error("22023", std::string(name) + " muss eine ganze Zahl von " + std::to_string(min) + " bis " +
                                   std::to_string(max) + " sein.");
  return it->get<int64_t>();
}

Result<Json> papierkorb(rpc::CallContext& ctx, const Json& args, const rpc::Registry& kinds) {
  auto area = kit::area_param(args);
  if (!area) return area.error();
  auto limit = paging_param(args, "p_limit", kPageRows, 1, kPageRows);
  if (!limit) return limit.error();
  auto offset = paging_param(args, "p_offset", 0, 0, std::numeric_limits<int32_t>::max());
  if (!offset) return offset.error();
  // The check on the whole area, with no module, refuses a caller with no view at all, rather than
  // handing back an empty list.
  if (!ctx.access.area_permits(*area, "", rest::Action::View))
    return make_error("42501", "Den Papierkorb dieses Bereichs darfst du nicht sehen.");
  // Fails early when the area's scope cannot be found, even before any kind is looked at.
  auto scope = book_scope(ctx.session, *area);
  if (!scope) return scope.error();

  // One statement over every kind, so that the database orders and pages them together.
  std::string sql;
  // One bound value per kind that takes part; placeholders ?1..?n follow this order.
  std::vector<std::string> scope_ids;
  for (const auto& kind : kinds.trash_kinds()) {
    if (!ctx.access.area_permits(*area, kind.module, rest::Action::View)) continue;
    auto k = kind_sql(ctx.session, kind, *area);
    if (!k) return k.error();
    if (!k->present) continue;
    scope_ids.push_back(k->scope_id);
    std::string where = k->where;
    where.replace(where.find("?1"), 2, "?" + std::to_string(scope_ids.size()));
    if (!sql.empty()) sql += " UNION ALL ";
    // The cast gives entity_type one column type across all the UNION ALL branches.
    sql += "SELECT CAST('" + kind.entity_type + "' AS text) AS entity_type, id, " + k->title + " AS title, " +
           k->subtitle + " AS subtitle, deleted_at FROM " + quote_ident(kind.table) + " WHERE " + where +
           " AND deleted_at IS NOT NULL";
  }
  Json out = Json::array();
  // When no kind is permitted or present, the answer is empty and no query runs.
  if (sql.empty()) return out;
  // Limit and offset take the next two placeholders: with three kinds, LIMIT ?4 OFFSET ?5.
  const std::string page =
      " LIMIT ?" + std::to_string(scope_ids.size() + 1) + " OFFSET ?" + std::to_string(scope_ids.size() + 2);
  std::vector<db::Value> params(scope_ids.begin(), scope_ids.end());
  params.emplace_back(int64_t{*limit});
  params.emplace_back(int64_t{*offset});
  auto rows = ctx.session.query("SELECT entity_type, id, title, subtitle, deleted_at FROM (" + sql +
                                    ") AS papierkorb ORDER BY deleted_at DESC, entity_type, id" + page,
                                params);
  if (!rows) return rows.error();
  for (const auto& r : rows->rows)
    out.push_back({{"entity_type", text_of(r[0])},
                   {"entity_id", text_of(r[1])},
                   {"title", nullable(r[2])},
                   {"subtitle", nullable(r[3])},
                   {"deleted_at", nullable(r[4])}});
  return out;
}

Result<Json> papierkorb_wiederherstellen(rpc::CallContext& ctx, const Json& args, const rpc::Registry& kinds) {
  auto area = kit::area_param(args);
  if (!area) return area.error();
  auto type = args.find("p_entity_type");
  // A missing or non-text type becomes "", which then fails as an unknown type.
  std::string entity_type = type != args.end() && type->is_string() ? type->get<std::string>() : "";
  const TrashKind* kind = kinds.trash_kind(entity_type);
  if (!kind) return make_error("P0001", "Unbekannter Papierkorb-Typ: " + entity_type);
  auto id = kit::text_param(args, "p_entity_id", "p_entity_id muss eine ID sein.");
  if (!id) return id.error();
  // Restoring needs the edit right in the kind's own module, not only in the area.
  if (!ctx.access.area_permits(*area, kind->module, rest::Action::Edit))
    return make_error("42501", "Das darfst du in diesem Bereich nicht wiederherstellen.");
  // The same scope rules as in the list, so only a record the area's trash would show can be
  // restored.
  auto k = kind_sql(ctx.session, *kind, *area);
  if (!k) return k.error();
  // The same message as for a record that is not found, so the two cases look alike to the caller.
  if (!k->present) return make_error("P0001", "Dieser Eintrag liegt nicht im Papierkorb.");
  // One query both confirms that the record is deleted within the scope (?1) and reads its title
  // (?2 is the id).
  auto row = ctx.session.query("SELECT " + k->title + " FROM " + quote_ident(kind->table) + " WHERE " + k->where +
                                   " AND id = ?2 AND deleted_at IS NOT NULL",
                               {k->scope_id, *id});
  if (!row) return row.error();
  if (row->rows.empty()) return make_error("P0001", "Dieser Eintrag liegt nicht im Papierkorb.");

  const std::string now = iso_timestamp(ctx.clock.now());
  if (kind->restore) {
    if (auto st = kind->restore(ctx.session, *id, now); !st) return st.error();
  } else {
    // Filters on id alone, because the query above has already checked the scope.
    auto back = ctx.session.query("UPDATE " + quote_ident(kind->table) + " SET deleted_at = NULL WHERE id = ?1", {*id});
    if (!back) return back.error();
  }
  // The title is the one read before the restore.
  return Json{{"entity_type", kind->entity_type}, {"entity_id", *id}, {"title", nullable(row->rows[0][0])}};
}

}  // namespace velkor::sales
