/*
 * Builds the schema the REST layer compiles against. load runs one read session over the given
 * rules and skips Internal ones. For each remaining table it runs the dialect's introspection
 * queries for the object kind, the columns and the foreign keys, and stores the result by name.
 * After loading, table, tables and relations only read that map. relations resolves an embed name
 * to candidate foreign-key joins in either direction, with a fallback through a key column's name.
 */
#include "platform/rest/catalog.h"

#include <algorithm>
#include <cctype>

namespace velkor::rest {
namespace {

// Each byte goes through unsigned char, because passing a negative char to std::tolower is
// undefined.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Strings come back as they are and integers in decimal. Any other alternative, such as null,
// gives the empty string.
std::string text(const db::Value& v) {
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  if (auto* n = std::get_if<int64_t>(&v)) return std::to_string(*n);
  return {};
}

bool contains(const std::vector<std::string>& list, std::string_view item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

// The match is case-insensitive but exact on the whole declaration. For example, "numeric(10,2)"
// or "varchar(20)" falls through to Text.
ColumnType column_type_from_declared(std::string_view declared) {
  std::string d = lower(declared);
  if (d == "boolean" || d == "bool") return ColumnType::Boolean;
  if (d == "jsonb" || d == "json") return ColumnType::Json;
  if (d == "uuid") return ColumnType::Uuid;
  if (d == "timestamptz" || d == "timestamp" || d == "timestamp with time zone") return ColumnType::Timestamp;
  if (d == "date") return ColumnType::Date;
  if (d == "integer" || d == "int" || d == "bigint" || d == "smallint") return ColumnType::Integer;
  if (d == "numeric" || d == "real" || d == "double precision" || d == "double" || d == "float")
    return ColumnType::Number;
  return ColumnType::Text;
}

// This is a linear search. Hidden columns were never added, so they return nullptr just like
// unknown ones.
const Column* Table::column(std::string_view n) const {
  for (const Column& c : columns)
    if (c.name == n) return &c;
  return nullptr;
}

bool Table::is_server_set(std::string_view c) const { return contains(rule.server_set, c); }
bool Table::is_immutable(std::string_view c) const { return contains(rule.immutable, c); }

// The whole load runs in one database read. The first failing query or missing table ends it, and
// no partial catalog is returned.
Result<Catalog> Catalog::load(db::Database& database, const std::vector<TableRule>& rules) {
  Catalog catalog;
  Status st = database.read([&](db::Session& s) -> Status {
    for (const TableRule& rule : rules) {
      if (rule.scope == Scope::Internal) continue;
      auto kind = s.query(s.dialect().object_kind_sql(), {rule.table});
      if (!kind) return kind.error();
      // An empty result from the object-kind query means the database lacks the table, and the
      // error names it.
      if (kind->rows.empty())
        return make_error("catalog", "Die Tabelle " + rule.table + " fehlt in der Datenbank.", rule.table);
      Table t;
      t.name = rule.table;
      t.rule = rule;
      // The first cell of the first row holds the kind. Only the exact text "view" marks a view.
      t.is_view = text(kind->rows[0][0]) == "view";
      // Introspection takes the table name as a bound value: no identifier splicing.
      auto cols = s.query(s.dialect().columns_sql(), {rule.table});
      if (!cols) return cols.error();
      for (const auto& r : cols->rows) {
        Column c;
        c.name = text(r[0]);
        // Hidden columns are dropped here, so no later lookup, select star or filter can reach
        // them.
        if (std::find(rule.hidden.begin(), rule.hidden.end(), c.name) != rule.hidden.end()) continue;
        c.type = column_type_from_declared(text(r[1]));
        // Cells 2 and 4 must be integers, because std::get throws on any other alternative. Cell 3
        // only counts as a default when it is not null.
        c.not_null = std::get<int64_t>(r[2]) != 0;
        c.has_default = !std::holds_alternative<std::nullptr_t>(r[3]);
        c.primary_key = std::get<int64_t>(r[4]) != 0;
        t.columns.push_back(std::move(c));
      }
      auto fks = s.query(s.dialect().foreign_keys_sql(), {rule.table});
      if (!fks) return fks.error();
      for (const auto& r : fks->rows) {
        ForeignKey fk{text(r[0]), text(r[1]), text(r[2]), ""};
        // An empty referenced column defaults to "id".
        if (fk.ref_column.empty()) fk.ref_column = "id";
        // The key name is built here rather than read. For example, table tasks with column
        // owner_id gives "tasks_owner_id_fkey", which is what hints are compared against.
        fk.name = rule.table + "_" + fk.column + "_fkey";
        t.foreign_keys.push_back(std::move(fk));
      }
      // map::emplace keeps the first entry, so a second rule naming the same table is ignored.
      catalog.tables_.emplace(t.name, std::move(t));
    }
    return ok_status();
  });
  if (!st) return st.error();
  return catalog;
}

const Table* Catalog::table(std::string_view name) const {
  auto it = tables_.find(name);
  return it == tables_.end() ? nullptr : &it->second;
}

std::vector<const Table*> Catalog::tables() const {
  std::vector<const Table*> out;
  for (const auto& [name, t] : tables_) out.push_back(&t);
  return out;
}

// The hint narrows only the first two passes. The column-name fallback runs only when those found
// nothing, and it ignores the hint. The caller decides what to do when several relations come
// back.
std::vector<Relation> Catalog::relations(const Table& source, std::string_view target_name,
                                         std::string_view hint) const {
  std::vector<Relation> out;
  // target is nullptr when target_name is not a catalogued table, and then only the column-name
  // fallback can match.
  const Table* target = table(target_name);
  auto matches = [&](const ForeignKey& fk) {
    return hint.empty() || hint == fk.name || hint == fk.column || hint == fk.ref_column;
  };
  // Many-to-one: the source holds a key to the target.
  for (const ForeignKey& fk : source.foreign_keys)
    if (target && fk.table == target->name && matches(fk)) out.push_back({target, &fk, true});
  // One-to-many: the target holds a key to the source.
  if (target)
    for (const ForeignKey& fk : target->foreign_keys)
      if (fk.table == source.name && matches(fk)) out.push_back({target, &fk, false});
  // Embedding through a foreign-key column name ("owner:user_id(...)" style).
  if (out.empty())
    for (const ForeignKey& fk : source.foreign_keys)
      if (fk.column == target_name)
        if (const Table* t = table(fk.table)) out.push_back({t, &fk, true});
  return out;
}

}  // namespace velkor::rest
