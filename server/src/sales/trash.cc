#include "sales/trash.h"

#include <algorithm>

#include "common/timestamps.h"
#include "platform/kit/args.h"
#include "sales/address_book.h"
#include "sales/book_scope.h"

namespace velkor::sales {
namespace {

using db::quote_ident;
using rpc::TrashKind;

constexpr size_t kMaxPerKind = 500;

bool has(const std::vector<std::string>& columns, const std::string& c) {
  return std::find(columns.begin(), columns.end(), c) != columns.end();
}

std::string first_of(const std::vector<std::string>& columns, const std::vector<std::string>& wanted) {
  for (const auto& w : wanted)
    if (has(columns, w)) return w;
  return {};
}

// How a kind's rows are read: what names them and which rows belong to the area.
struct KindSql {
  std::string title = "NULL";
  std::string subtitle = "NULL";
  std::string where;  // with ?1 = the scope id
  std::string scope_id;
  bool present = false;
};

Result<KindSql> kind_sql(db::Session& s, const TrashKind& kind, const std::string& area) {
  auto columns = table_columns(s, kind.table);
  if (!columns) return columns.error();
  KindSql k;
  if (!has(*columns, "deleted_at") || !has(*columns, "id")) return k;
  auto scope = book_scope(s, area);
  if (!scope) return scope.error();
  // A table shared by a company's areas carries unternehmen_id; the others belong to one area.
  BookScope own = has(*columns, "unternehmen_id") && scope->column == "unternehmen_id" ? *scope
                                                                                      : BookScope{"workspace_id", area};
  if (!has(*columns, own.column)) return k;
  k.present = true;
  k.where = quote_ident(own.column) + " = ?1";
  k.scope_id = own.id;
  if (!kind.title_sql.empty()) {
    k.title = kind.title_sql;
  } else if (auto t = first_of(*columns, kind.title_columns); !t.empty()) {
    k.title = quote_ident(t);
  }
  if (auto st = first_of(*columns, kind.subtitle_columns); !st.empty()) k.subtitle = quote_ident(st);
  return k;
}

Json nullable(const db::Value& v) {
  return std::holds_alternative<std::string>(v) ? Json(text_of(v)) : Json();
}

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

Result<Json> papierkorb(rpc::CallContext& ctx, const Json& args, const rpc::Registry& kinds) {
  auto area = kit::area_param(args);
  if (!area) return area.error();
  if (!ctx.access.area_permits(*area, "", rest::Action::View))
    return make_error("42501", "Den Papierkorb dieses Bereichs darfst du nicht sehen.");
  auto scope = book_scope(ctx.session, *area);
  if (!scope) return scope.error();

  struct Item {
    std::string deleted_at;
    Json row;
  };
  std::vector<Item> items;
  for (const auto& kind : kinds.trash_kinds()) {
    if (!ctx.access.area_permits(*area, kind.module, rest::Action::View)) continue;
    auto k = kind_sql(ctx.session, kind, *area);
    if (!k) return k.error();
    if (!k->present) continue;
    auto rows = ctx.session.query("SELECT id, " + k->title + ", " + k->subtitle + ", deleted_at FROM " +
                                      quote_ident(kind.table) + " WHERE " + k->where +
                                      " AND deleted_at IS NOT NULL ORDER BY deleted_at DESC LIMIT " +
                                      std::to_string(kMaxPerKind),
                                  {k->scope_id});
    if (!rows) return rows.error();
    for (const auto& r : rows->rows) {
      Json row = {{"entity_type", kind.entity_type}, {"entity_id", text_of(r[0])}, {"title", nullable(r[1])},
                  {"subtitle", nullable(r[2])},      {"deleted_at", nullable(r[3])}};
      items.push_back({text_of(r[3]), std::move(row)});
    }
  }
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.deleted_at > b.deleted_at; });
  Json out = Json::array();
  for (auto& item : items) out.push_back(std::move(item.row));
  return out;
}

Result<Json> papierkorb_wiederherstellen(rpc::CallContext& ctx, const Json& args, const rpc::Registry& kinds) {
  auto area = kit::area_param(args);
  if (!area) return area.error();
  auto type = args.find("p_entity_type");
  std::string entity_type = type != args.end() && type->is_string() ? type->get<std::string>() : "";
  const TrashKind* kind = kinds.trash_kind(entity_type);
  if (!kind) return make_error("P0001", "Unbekannter Papierkorb-Typ: " + entity_type);
  auto id = kit::text_param(args, "p_entity_id", "p_entity_id muss eine ID sein.");
  if (!id) return id.error();
  if (!ctx.access.area_permits(*area, kind->module, rest::Action::Edit))
    return make_error("42501", "Das darfst du in diesem Bereich nicht wiederherstellen.");
  auto k = kind_sql(ctx.session, *kind, *area);
  if (!k) return k.error();
  if (!k->present) return make_error("P0001", "Dieser Eintrag liegt nicht im Papierkorb.");
  auto row = ctx.session.query("SELECT " + k->title + " FROM " + quote_ident(kind->table) + " WHERE " + k->where +
                                   " AND id = ?2 AND deleted_at IS NOT NULL",
                               {k->scope_id, *id});
  if (!row) return row.error();
  if (row->rows.empty()) return make_error("P0001", "Dieser Eintrag liegt nicht im Papierkorb.");

  const std::string now = iso_timestamp(ctx.clock.now());
  if (kind->restore) {
    if (auto st = kind->restore(ctx.session, *id, now); !st) return st.error();
  } else {
    auto back = ctx.session.query("UPDATE " + quote_ident(kind->table) + " SET deleted_at = NULL WHERE id = ?1", {*id});
    if (!back) return back.error();
  }
  return Json{{"entity_type", kind->entity_type}, {"entity_id", *id}, {"title", nullable(row->rows[0][0])}};
}

}  // namespace velkor::sales
