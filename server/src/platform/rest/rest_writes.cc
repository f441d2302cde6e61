/*
 * Carries out POST, PATCH and DELETE on one table inside a single database write callback and
 * builds the HTTP response. write_rows() checks the body, loads the caller's Access within the
 * session, and drives one Writer. Writer turns rows into parameterized INSERT or UPDATE
 * statements, or selects the rows to delete, checking columns, size limits, scope and the table's
 * own check rule. Each write collects the affected row locators in WriteOutcome.rowids.
 * represent() then re-reads exactly those rows through the read compiler. For DELETE the order is
 * select_for_delete(), represent(), remove(), because the rows can no longer be read once they are
 * deleted.
 */
#include "platform/rest/rest_writes.h"

#include <nlohmann/json.hpp>
#include <set>

#include "common/crypto.h"
#include "common/json_reader.h"
#include "common/timestamps.h"
#include "platform/db/values.h"
#include "platform/rest/api_error.h"
#include "platform/rest/read_compiler.h"

namespace velkor::rest {
namespace {

using db::quote_ident;
using nlohmann::json;

Error invalid_json(const std::string& why) { return make_error("PGRST102", "Empty or invalid json", why); }

Error unknown_write_column(const Table& t, const std::string& column) {
  return make_error("PGRST204", "Could not find the '" + column + "' column of '" + t.name + "' in the schema cache",
                    "Die Spalte „" + column + "“ gibt es in „" + t.name + "“ nicht.");
}

Error row_out_of_scope(const Table& t) {
  return make_error("42501", "new row violates row-level security policy for table \"" + t.name + "\"",
                    "Keine Berechtigung für diesen Bereich.");
}

Error refused(const Table& t, const std::string& what) {
  return make_error("42501", "permission denied for table " + t.name, what);
}

// No set means no restriction. A null owner value is refused, and so is any value that is not a
// string.
bool in_scope(const std::optional<std::set<std::string>>& allowed, const json& value) {
  if (!allowed) return true;
  if (value.is_null()) return false;  // a row without an owner area is the server's to write
  return value.is_string() && allowed->count(value.get<std::string>()) > 0;
}

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "ä" (two bytes) counts as
// one character.
std::size_t utf8_chars(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// Refuses a value larger than its column allows, naming the column as the person knows it.
Status check_size(const Table& t, const std::string& key, const json& value) {
  // Unknown columns and nulls pass. Text columns are measured in characters, and only when the
  // value is a string; Json columns are measured by the byte length of the serialized value,
  // whatever its JSON type.
  const Column* c = t.column(key);
  if (!c || value.is_null()) return ok_status();
  const bool text = c->type == ColumnType::Text && value.is_string();
  if (!text && c->type != ColumnType::Json) return ok_status();
  std::size_t max = text ? kDefaultTextChars : kDefaultJsonBytes;
  std::string label = key;
  // A per-column limit replaces the default and its label; if several limits name the column, the
  // last one wins.
  for (const ColumnLimit& l : t.rule.limits)
    if (l.column == key) max = l.max, label = l.label;
  // Example: with a limit of 5, the text "Größe" is 7 bytes but 5 characters and passes.
  std::size_t size = text ? utf8_chars(value.get_ref<const std::string&>()) : value.dump().size();
  if (size <= max) return ok_status();
  return make_error(
      "22001", "„" + label + "“ ist zu lang (höchstens " + std::to_string(max) + (text ? " Zeichen" : " Byte") + ").",
      "value too long for " + t.name + "." + key + ": " + std::to_string(size));
}

// rowids holds the row locators returned by the writes; representation keeps "[]" unless
// represent() reads a string.
struct WriteOutcome {
  std::vector<db::Value> rowids;
  std::string representation = "[]";
};

// Holds references to one request's context, table, query, session and access for the duration of
// the write callback. Every method reports failure as a Status and stops at the first error.
class Writer {
 public:
  Writer(const RestContext& ctx, const Caller& caller, const Table& t, const RestQuery& q, db::Session& s,
         const Access& access)
      : ctx_(ctx), caller_(caller), t_(t), q_(q), s_(s), access_(access) {}

  Status insert(const json& rows, WriteOutcome& out) {
    if (!t_.rule.insertable || t_.is_view) return refused(t_, "In diese Tabelle wird nicht direkt geschrieben.");
    // Any resolution preference makes this an upsert; without on_conflict, the conflict target is
    // the table's primary-key columns.
    const bool upsert = q_.prefer.resolution != Prefer::Resolution::None;
    std::vector<std::string> conflict = q_.on_conflict;
    if (upsert && conflict.empty())
      for (const Column& c : t_.columns)
        if (c.primary_key) conflict.push_back(c.name);
    for (const auto& c : conflict)
      if (!t_.column(c)) return unknown_write_column(t_, c);
    // nullopt means the caller is unrestricted (see in_scope). Create scope governs the new row,
    // and Edit scope governs a row that an upsert may overwrite.
    auto allowed = access_.allowed_scope_ids(t_, Action::Create);
    auto allowed_edit = access_.allowed_scope_ids(t_, Action::Edit);
    // One timestamp is shared by every row of the request.
    std::string now = iso_timestamp(ctx_.clock.now());

    for (const json& given : rows) {
      if (!given.is_object()) return invalid_json("every row must be a JSON object");
      json row = json::object();
      for (const auto& [key, value] : given.items()) {
        // With a columns= list, keys not named in it are dropped silently rather than rejected.
        if (!q_.columns.empty() && std::find(q_.columns.begin(), q_.columns.end(), key) == q_.columns.end()) continue;
        if (!t_.column(key)) return unknown_write_column(t_, key);
        // A server-set column is still accepted as part of an upsert's conflict target, for
        // example `id` when upserting by id.
        bool conflict_key = upsert && std::find(conflict.begin(), conflict.end(), key) != conflict.end();
        if (t_.is_server_set(key) && !conflict_key) return refused(t_, "Die Spalte „" + key + "“ setzt der Server.");
        if (auto st = check_size(t_, key, value); !st) return st;
        row[key] = value;
      }
      fill_server_columns(row, now, true);
      if (t_.rule.company_from_workspace) {
        if (auto st = fill_company(row); !st) return st;
      }
      // With Operators scope, an empty allowed set refuses the row even when the table has no
      // scope column.
      if (t_.rule.scope == Scope::Operators && allowed && allowed->empty()) return row_out_of_scope(t_);
      // Runs after fill_company(), so the scope value checked is the one that will actually be
      // written.
      if (t_.rule.scope != Scope::Public && !t_.rule.scope_column.empty() &&
          !in_scope(allowed, row.value(t_.rule.scope_column, json())))
        return row_out_of_scope(t_);
      if (upsert) {
        if (auto st = check_existing(row, conflict, allowed_edit); !st) return st;
      }
      if (auto st = table_check(WriteOp::Insert, row, {}); !st) return st;
      SqlParams p(s_.dialect());
      std::string cols, vals;
      for (const auto& [key, value] : row.items()) {
        cols += (cols.empty() ? "" : ", ") + quote_ident(key);
        vals += (vals.empty() ? "" : ", ") + p.bind(json_to_value(value, t_.column(key)->type));
      }
      std::string sql = "INSERT INTO " + quote_ident(t_.name) + " (" + cols + ") VALUES (" + vals + ")";
      if (row.empty()) sql = "INSERT INTO " + quote_ident(t_.name) + " DEFAULT VALUES";
      if (upsert) sql += conflict_clause(row, conflict);
      // With DO NOTHING, a skipped duplicate returns no row, so it adds no locator to rowids.
      sql += " RETURNING " + s_.dialect().row_locator();
      auto r = s_.query(sql, p.values());
      if (!r) return r.error();
      for (const auto& rr : r->rows) out.rowids.push_back(rr[0]);
    }
    return ok_status();
  }

  Status update(const json& patch, WriteOutcome& out) {
    if (!t_.rule.updatable || t_.is_view) return refused(t_, "Diese Tabelle wird nicht direkt geändert.");
    if (!patch.is_object()) return invalid_json("the body must be a JSON object");
    json row = json::object();
    for (const auto& [key, value] : patch.items()) {
      if (!t_.column(key)) return unknown_write_column(t_, key);
      if (t_.is_server_set(key)) return refused(t_, "Die Spalte „" + key + "“ setzt der Server.");
      if (t_.is_immutable(key)) return refused(t_, "Die Spalte „" + key + "“ lässt sich nicht mehr ändern.");
      if (auto st = check_size(t_, key, value); !st) return st;
      row[key] = value;
    }
    // An empty patch writes nothing and leaves rowids empty.
    if (row.empty()) return ok_status();
    auto allowed = access_.allowed_scope_ids(t_, Action::Edit);
    // Scope is checked here only when the patch changes the scope column; which rows may be edited
    // at all is decided by compile_condition().
    if (t_.rule.scope != Scope::Public && row.contains(t_.rule.scope_column) &&
        !in_scope(allowed, row[t_.rule.scope_column]))
      return row_out_of_scope(t_);
    // Added after the server-set check, so the client cannot send updated_at, yet it is still
    // refreshed.
    if (t_.column("updated_at") && t_.is_server_set("updated_at")) row["updated_at"] = iso_timestamp(ctx_.clock.now());
    SqlParams p(s_.dialect());
    std::string sets;
    for (const auto& [key, value] : row.items())
      sets +=
          (sets.empty() ? "" : ", ") + quote_ident(key) + " = " + p.bind(json_to_value(value, t_.column(key)->type));
    const std::string locator = s_.dialect().row_locator();
    std::string where;
    // sp is separate because the select runs on its own. The chosen locators are then bound into p
    // after the SET values, and the check rule receives exactly these ids.
    if (t_.rule.check) {
      // The table's own rule sees the rows before they change; exactly those are updated.
      SqlParams sp(s_.dialect());
      auto scond = compile_condition(ctx_.catalog, access_, t_, q_, Action::Edit, sp);
      if (!scond) return scond.error();
      auto chosen =
          s_.query("SELECT t0." + locator + " FROM " + quote_ident(t_.name) + " AS t0 WHERE " + *scond, sp.values());
      if (!chosen) return chosen.error();
      std::vector<db::Value> ids;
      for (const auto& rr : chosen->rows) ids.push_back(rr[0]);
      // No matching rows means no UPDATE and no check.
      if (ids.empty()) return ok_status();
      if (auto st = table_check(WriteOp::Update, row, ids); !st) return st;
      where = s_.dialect().in_json_array(locator, p.bind(db::locator_list(ids)));
    } else {
      // The condition binds into the same p after the SET values, so placeholders are numbered in
      // the order they appear in the SQL.
      auto cond = compile_condition(ctx_.catalog, access_, t_, q_, Action::Edit, p);
      if (!cond) return cond.error();
      where = locator + " IN (SELECT t0." + locator + " FROM " + quote_ident(t_.name) + " AS t0 WHERE " + *cond + ")";
    }
    auto r = s_.query("UPDATE " + quote_ident(t_.name) + " SET " + sets + " WHERE " + where + " RETURNING " + locator,
                      p.values());
    if (!r) return r.error();
    for (const auto& rr : r->rows) out.rowids.push_back(rr[0]);
    return ok_status();
  }

  // Chooses the rows to delete; the caller reads their representation before remove().
  Status select_for_delete(WriteOutcome& out) {
    // Returns the table check's verdict on the selected ids, so a refusal stops the delete before
    // remove() runs.
    if (!t_.rule.deletable || t_.is_view) return refused(t_, "Aus dieser Tabelle wird nicht direkt gelöscht.");
    SqlParams p(s_.dialect());
    auto cond = compile_condition(ctx_.catalog, access_, t_, q_, Action::Delete, p);
    if (!cond) return cond.error();
    auto r =
        s_.query("SELECT t0." + s_.dialect().row_locator() + " FROM " + quote_ident(t_.name) + " AS t0 WHERE " + *cond,
                 p.values());
    if (!r) return r.error();
    for (const auto& rr : r->rows) out.rowids.push_back(rr[0]);
    return table_check(WriteOp::Delete, json::object(), out.rowids);
  }

  Status remove(const WriteOutcome& out) {
    // No selected rows means no DELETE is sent; otherwise all locators go in as one parameter at
    // placeholder 1.
    if (out.rowids.empty()) return ok_status();
    const auto& d = s_.dialect();
    auto r =
        s_.query("DELETE FROM " + quote_ident(t_.name) + " WHERE " + d.in_json_array(d.row_locator(), d.placeholder(1)),
                 {db::locator_list(out.rowids)});
    if (!r) return r.error();
    return ok_status();
  }

  // The rows as the select list shapes them, in the query's order.
  Status represent(WriteOutcome& out) {
    // The filters are cleared because the written rows are already pinned by their locators
    // through extra_condition; select, order and embeds are kept.
    RestQuery shaped = q_;
    shaped.where = LogicNode{};
    ReadPlan plan;
    plan.table = &t_;
    plan.query = &shaped;
    SqlParams p(s_.dialect());
    plan.extra_condition =
        s_.dialect().in_json_array("t0." + s_.dialect().row_locator(), p.bind(db::locator_list(out.rowids)));
    auto sql = compile_read(ctx_.catalog, access_, plan, p);
    if (!sql) return sql.error();
    auto r = s_.query(*sql, p.values());
    if (!r) return r.error();
    // The compiled read yields a single text cell; any other value leaves representation at "[]".
    if (auto* text = std::get_if<std::string>(&r->rows.at(0).at(0))) out.representation = *text;
    return ok_status();
  }

 private:
  Status table_check(WriteOp op, const json& values, const std::vector<db::Value>& ids) {
    // A table without a check rule, or a service caller, skips the check.
    if (!t_.rule.check || access_.is_service()) return ok_status();
    // An update or delete that matched no rows skips the check.
    if (op != WriteOp::Insert && ids.empty()) return ok_status();
    return t_.rule.check(WriteCheck{s_, access_, op, values, ids});
  }

  // The company of the area the row is written in; the caller must be allowed to
  // create rows of this module in that very area.
  Status fill_company(json& row) {
    // Needs a string workspace_id that the caller may create rows of this module in. The company
    // comes from a workspace that is not deleted and overwrites any unternehmen_id the client
    // sent.
    auto ws = row.find("workspace_id");
    if (ws == row.end() || !ws->is_string()) return row_out_of_scope(t_);
    const std::string area = ws->get<std::string>();
    if (!access_.area_permits(area, t_.rule.module, Action::Create)) return row_out_of_scope(t_);
    auto r = s_.query(
        "SELECT unternehmen_id FROM workspaces WHERE id = " + s_.dialect().placeholder(1) + " AND deleted_at IS NULL",
        {area});
    if (!r) return r.error();
    if (r->rows.empty()) return row_out_of_scope(t_);
    auto* company = std::get_if<std::string>(&r->rows[0][0]);
    if (!company) return make_error("P0001", "Dieser Bereich hat kein Unternehmen.");
    row["unternehmen_id"] = *company;
    return ok_status();
  }

  void fill_server_columns(json& row, const std::string& now, bool inserting) {
    // Fills only server-set columns that the table has and the row lacks. `id` gets a random UUID
    // only when inserting, and `user_id` only when the caller has one; other server-set names are
    // left unset.
    for (const std::string& c : t_.rule.server_set) {
      if (!t_.column(c) || row.contains(c)) continue;
      if (c == "id" && inserting)
        row[c] = random_uuid();
      else if (c == "created_at" || c == "updated_at")
        row[c] = now;
      else if (c == "user_id" && !caller_.user_id.empty())
        row[c] = caller_.user_id;
    }
  }

  // An upsert that would overwrite a row the caller may not edit is refused.
  Status check_existing(const json& row, const std::vector<std::string>& conflict,
                        const std::optional<std::set<std::string>>& allowed_edit) {
    // Without an edit restriction or a scope column there is nothing to check. If the row lacks
    // any conflict column, no existing row is looked up.
    if (!allowed_edit || t_.rule.scope_column.empty()) return ok_status();
    SqlParams p(s_.dialect());
    std::string where;
    for (const auto& c : conflict) {
      if (!row.contains(c)) return ok_status();
      where +=
          (where.empty() ? "" : " AND ") + quote_ident(c) + " = " + p.bind(json_to_value(row[c], t_.column(c)->type));
    }
    auto r =
        s_.query("SELECT " + quote_ident(t_.rule.scope_column) + " FROM " + quote_ident(t_.name) + " WHERE " + where,
                 p.values());
    if (!r) return r.error();
    // Each existing row must have a string scope value within the caller's edit scope.
    for (const auto& existing : r->rows) {
      auto* id = std::get_if<std::string>(&existing[0]);
      if (!id || !allowed_edit->count(*id)) return row_out_of_scope(t_);
    }
    return ok_status();
  }

  // IgnoreDuplicates gives DO NOTHING. Otherwise every non-conflict column of the row is
  // overwritten, except immutable and server-set ones, though updated_at is kept. Example: row
  // {id, name, created_at} with conflict {id} gives `SET "name" = excluded."name"`.
  std::string conflict_clause(const json& row, const std::vector<std::string>& conflict) {
    std::string target;
    for (const auto& c : conflict) target += (target.empty() ? "" : ", ") + quote_ident(c);
    if (q_.prefer.resolution == Prefer::Resolution::IgnoreDuplicates) return " ON CONFLICT (" + target + ") DO NOTHING";
    std::string sets;
    for (const auto& [key, value] : row.items()) {
      if (std::find(conflict.begin(), conflict.end(), key) != conflict.end()) continue;
      if (t_.is_immutable(key) || (t_.is_server_set(key) && key != "updated_at")) continue;
      sets += (sets.empty() ? "" : ", ") + quote_ident(key) + " = excluded." + quote_ident(key);
    }
    // Nothing to change still answers the existing row.
    if (sets.empty()) sets = quote_ident(conflict[0]) + " = excluded." + quote_ident(conflict[0]);
    return " ON CONFLICT (" + target + ") DO UPDATE SET " + sets;
  }

  const RestContext& ctx_;
  const Caller& caller_;
  const Table& t_;
  const RestQuery& q_;
  db::Session& s_;
  const Access& access_;
};

}  // namespace

http::HttpResponse write_rows(const RestContext& ctx, const Caller& caller, const http::HttpRequest& req,
                              const Table& table, const RestQuery& query) {
  // Passed to every error_response() call in this function.
  const bool signed_in = caller.role != Caller::Role::Anon;
  json body;
  if (query.method == RestMethod::Post || query.method == RestMethod::Patch) {
    body = read_json_or_discarded(req.body);
    // POST accepts an object or an array, PATCH only an object; max_rows_per_write applies only to
    // arrays.
    bool ok = !body.is_discarded() && (body.is_object() || (query.method == RestMethod::Post && body.is_array()));
    if (!ok) return error_response(invalid_json("the body is not a JSON object or array"), signed_in);
    if (body.is_array() && body.size() > ctx.max_rows_per_write)
      return error_response(make_error("413",
                                       "Zu viele Zeilen auf einmal (höchstens " +
                                           std::to_string(ctx.max_rows_per_write) + " je Anfrage).",
                                       std::to_string(body.size()) + " rows"),
                            signed_in);
  } else if (query.method != RestMethod::Delete) {
    return error_response(make_error("PGRST117", "Unsupported HTTP method: " + req.method), signed_in);
  }
  const bool single = wants_single_object(req);
  // Asking for a single object forces a representation even without `return=representation`.
  const bool represent = query.prefer.return_ == Prefer::Return::Representation || single;
  WriteOutcome out;
  Status st = ctx.database.write([&](db::Session& s) -> Status {
    // Access is loaded through the same session that performs the write.
    auto access = Access::load(s, caller);
    if (!access) return access.error();
    if (auto open = access->vault_check(table); !open) return open;
    Writer w(ctx, caller, table, query, s, *access);
    Status done = ok_status();
    switch (query.method) {
      case RestMethod::Post:
        // A single object is wrapped so insert() always iterates over an array.
        done = w.insert(body.is_array() ? body : json::array({body}), out);
        break;
      case RestMethod::Patch:
        done = w.update(body, out);
        break;
      default:
        // The representation is read before remove(), while the rows still exist.
        done = w.select_for_delete(out);
        if (done && represent) done = w.represent(out);
        if (done) done = w.remove(out);
        break;
    }
    if (!done) return done;
    if (represent && query.method != RestMethod::Delete) {
      if (auto r = w.represent(out); !r) return r;
    }
    // A single object that is not exactly one row undoes the whole write.
    if (single && out.rowids.size() != 1)
      return make_error("PGRST116", "JSON object requested, multiple (or no) rows returned",
                        "The result contains " + std::to_string(out.rowids.size()) + " rows");
    return ok_status();
  });
  if (!st) return error_response(st.error(), signed_in);

  http::HttpResponse r;
  const size_t n = out.rowids.size();
  if (query.prefer.count != Prefer::Count::None)
    r.headers.emplace_back("Content-Range",
                           (n == 0 ? std::string("*") : "0-" + std::to_string(n - 1)) + "/" + std::to_string(n));
  // Echoes only a return preference the client sent, not one implied by a single-object request.
  if (query.prefer.return_ != Prefer::Return::Unset) {
    std::string applied = query.prefer.return_ == Prefer::Return::Representation ? "return=representation"
                          : query.prefer.return_ == Prefer::Return::Minimal      ? "return=minimal"
                                                                                 : "return=headers-only";
    r.headers.emplace_back("Preference-Applied", applied);
  }
  // POST answers 201 and the others 204; a non-POST with a representation answers 200.
  r.status = query.method == RestMethod::Post ? 201 : 204;
  if (represent) {
    if (query.method != RestMethod::Post) r.status = 200;
    json rows = read_json_or_discarded(out.representation);
    if (single) {
      r.content_type = "application/vnd.pgrst.object+json; charset=utf-8";
      // The single object is the first array element, serialized with invalid UTF-8 replaced; any
      // other shape yields "null".
      r.body = rows.is_array() && !rows.empty() ? rows[0].dump(-1, ' ', false, json::error_handler_t::replace) : "null";
    } else {
      r.content_type = "application/json; charset=utf-8";
      r.body = out.representation;
    }
  }
  return r;
}

}  // namespace velkor::rest
