/*
 * Copies every table of a source database into an empty target. First the target must hold no
 * tables. Then the source is migrated, its copied tables are listed and checked for NUL texts, and
 * only after that is the target migrated. Tables are ordered by foreign keys, and the source's
 * columns and fingerprints are read in one transaction. One write transaction of the target then
 * silences user triggers, empties the tables, inserts all rows, restores triggers and sequences,
 * and compares each table with the source, so any failure rolls back every copied row.
 */
#include "platform/db/copy_database.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "common/crypto.h"

namespace velkor::db {
namespace {

// Each row adds one placeholder per column, so a full batch of a ten-column table binds 2000
// values.
constexpr size_t kRowsPerInsert = 200;

// Doubles and nulls give an empty string, so a null parent reference counts as no parent in
// parents_first.
std::string text_of(const Value& v) {
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  if (auto* n = std::get_if<int64_t>(&v)) return std::to_string(*n);
  return {};
}

// Reads the names with the dialect's tables_sql in one read transaction of db.
Result<std::vector<std::string>> tables_of(Database& db) {
  std::vector<std::string> out;
  Status st = db.read([&](Session& s) -> Status {
    auto r = s.query(s.dialect().tables_sql());
    if (!r) return r.error();
    for (const auto& row : r->rows) out.push_back(text_of(row[0]));
    return ok_status();
  });
  if (!st) return st.error();
  return out;
}

// This order is used for both the SELECT and the INSERT column lists, so source and target values
// line up by position.
Result<std::vector<std::string>> columns_of(Session& s, const std::string& table) {
  auto r = s.query(s.dialect().columns_sql(), {table});
  if (!r) return r.error();
  std::vector<std::string> out;
  for (const auto& row : r->rows) out.push_back(text_of(row[0]));
  return out;
}

// Tables ordered so that each comes after the tables its foreign keys point to.
Result<std::vector<std::string>> in_key_order(Database& db, const std::vector<std::string>& tables,
                                              std::map<std::string, std::vector<std::string>>& self_keys) {
  // needs maps a table to the listed tables its keys point to. Keys to unlisted tables are
  // ignored, and a key to the table itself goes to self_keys as a column name.
  std::map<std::string, std::set<std::string>> needs;
  Status st = db.read([&](Session& s) -> Status {
    for (const auto& t : tables) {
      auto r = s.query(s.dialect().foreign_keys_sql(), {t});
      if (!r) return r.error();
      for (const auto& row : r->rows) {
        std::string target = text_of(row[1]);
        if (target == t)
          self_keys[t].push_back(text_of(row[0]));
        else if (std::find(tables.begin(), tables.end(), target) != tables.end())
          needs[t].insert(target);
      }
    }
    return ok_status();
  });
  if (!st) return st.error();
  std::vector<std::string> order;
  std::set<std::string> placed;
  // Each pass places every table whose targets are all placed. Example with tables [a, b], where a
  // points to b: pass one skips a and places b, pass two places a, giving [b, a].
  while (order.size() < tables.size()) {
    bool moved = false;
    for (const auto& t : tables) {
      if (placed.count(t)) continue;
      if (std::all_of(needs[t].begin(), needs[t].end(), [&](const auto& n) { return placed.count(n) > 0; })) {
        order.push_back(t);
        placed.insert(t);
        moved = true;
      }
    }
    // When a pass places nothing, every remaining table is appended at once, which also ends the
    // while loop.
    if (!moved)  // a cycle of keys between tables: keep the rest in name order
      for (const auto& t : tables)
        if (placed.insert(t).second) order.push_back(t);
  }
  return order;
}

// The column list follows the caller's order and has no ORDER BY, so row order is whatever the
// engine returns.
std::string select_all(const std::string& table, const std::vector<std::string>& columns) {
  std::string list;
  for (const auto& c : columns) list += (list.empty() ? "" : ", ") + quote_ident(c);
  return "SELECT " + list + " FROM " + quote_ident(table);
}

// Rows of a table that points to itself, parents before children.
std::vector<std::vector<Value>> parents_first(std::vector<std::vector<Value>> rows,
                                              const std::vector<std::string>& columns,
                                              const std::vector<std::string>& self_keys) {
  // Without self keys, or without an id column to match parents against, the rows keep the
  // source's order.
  if (self_keys.empty()) return rows;
  auto index = [&](const std::string& name) {
    return static_cast<size_t>(std::find(columns.begin(), columns.end(), name) - columns.begin());
  };
  size_t id = index("id");
  if (id >= columns.size()) return rows;
  std::vector<size_t> refs;
  // Self-key columns missing from the list are skipped. present holds every id of this table, so a
  // parent that is not in the table never holds a row back.
  for (const auto& k : self_keys)
    if (index(k) < columns.size()) refs.push_back(index(k));
  std::set<std::string> present;
  for (const auto& r : rows) present.insert(text_of(r[id]));
  std::set<std::string> placed;
  std::vector<std::vector<Value>> out;
  while (!rows.empty()) {
    size_t before = rows.size();
    // Each pass moves every row whose parents are placed, absent or empty, and placed grows within
    // the pass. Example rows 1 (no parent), 2 (parent 3), 3 (parent 1): pass one moves 1 and then
    // 3, and pass two moves 2, giving 1, 3, 2.
    std::erase_if(rows, [&](std::vector<Value>& r) {
      for (size_t ref : refs) {
        std::string parent = text_of(r[ref]);
        if (!parent.empty() && present.count(parent) && !placed.count(parent)) return false;
      }
      placed.insert(text_of(r[id]));
      out.push_back(std::move(r));
      return true;
    });
    // Rows that only reference each other are appended unsorted, and the loop stops.
    if (rows.size() == before) {  // a loop of rows: the database will say what is wrong
      for (auto& r : rows) out.push_back(std::move(r));
      break;
    }
  }
  return out;
}

// Reads the whole table from source in its own read transaction and holds it in memory. It then
// inserts the rows through the target's session in batches.
Status copy_table(Session& target, Database& source, const std::string& table, const std::vector<std::string>& columns,
                  const std::vector<std::string>& self_keys, int64_t& count) {
  std::vector<std::vector<Value>> rows;
  Status st = source.read([&](Session& s) -> Status {
    auto r = s.query(select_all(table, columns));
    if (!r) return r.error();
    rows = std::move(r->rows);
    return ok_status();
  });
  if (!st) return st;
  rows = parents_first(std::move(rows), columns, self_keys);
  // count holds the rows read and is set before any insert runs.
  count = static_cast<int64_t>(rows.size());
  const Dialect& d = target.dialect();
  std::string head = "INSERT INTO " + quote_ident(table) + " (";
  for (size_t i = 0; i < columns.size(); ++i) head += (i ? ", " : "") + quote_ident(columns[i]);
  head += ") VALUES ";
  // Example: 450 rows give three statements of 200, 200 and 50 rows. Placeholders number on
  // through a batch, so the second row of a three-column table binds 4, 5 and 6.
  for (size_t start = 0; start < rows.size(); start += kRowsPerInsert) {
    std::string sql = head;
    std::vector<Value> params;
    for (size_t r = start; r < rows.size() && r < start + kRowsPerInsert; ++r) {
      sql += r > start ? ", (" : "(";
      for (size_t c = 0; c < columns.size(); ++c) {
        params.push_back(rows[r][c]);
        sql += (c ? ", " : "") + d.placeholder(params.size());
      }
      sql += ")";
    }
    auto done = target.query(sql, params);
    if (!done) return done.error();
  }
  return ok_status();
}

// Count and a digest over all rows (sorted, so the order of reading does not matter).
Result<std::pair<int64_t, std::string>> fingerprint(Session& s, const std::string& table,
                                                    const std::vector<std::string>& columns) {
  // Each cell is tagged by its type (n, i, d, s) and closed by the unit separator 0x1F, and each
  // line is closed by 0x1E before hashing. So the integer 1 and the text "1" give different lines,
  // and cell boundaries cannot blur.
  auto r = s.query(select_all(table, columns));
  if (!r) return r.error();
  std::vector<std::string> lines;
  lines.reserve(r->rows.size());
  for (const auto& row : r->rows) {
    std::string line;
    for (const Value& v : row) {
      if (std::holds_alternative<std::nullptr_t>(v))
        line += "n";
      else if (auto* n = std::get_if<int64_t>(&v))
        line += "i" + std::to_string(*n);
      else if (auto* x = std::get_if<double>(&v)) {
        char buf[40];
        // 17 significant digits tell any two different doubles apart in the text.
        std::snprintf(buf, sizeof buf, "%.17g", *x);
        line += std::string("d") + buf;
      } else
        line += "s" + std::get<std::string>(v);
      line += '\x1f';
    }
    lines.push_back(std::move(line));
  }
  // Sorting removes the engine's row order from the digest. Duplicate rows are kept, so how many
  // times a row occurs still counts.
  std::sort(lines.begin(), lines.end());
  std::string all;
  for (const auto& l : lines) all += l + '\x1e';
  return std::make_pair(static_cast<int64_t>(lines.size()), sha256(all));
}

// The tables of the SQLite file whose rows are copied: without the full-text index (a
// virtual table whose shadow tables hold binary pages); a target that has one fills it
// from its own triggers.
Result<std::vector<std::string>> copied_tables_of(Database& source) {
  // Only SQLite gets the narrowed list. For SQLite, only rows of type 'table' are taken, which
  // excludes virtual and shadow tables, the engine's own sqlite_ tables and schema_migrations.
  if (source.dialect().name() != "sqlite") return tables_of(source);
  std::vector<std::string> out;
  Status st = source.read([&](Session& s) -> Status {
    auto r = s.query(
        "SELECT name FROM pragma_table_list WHERE schema = 'main' AND type = 'table' AND name NOT LIKE 'sqlite_%'"
        " AND name <> 'schema_migrations' ORDER BY name");
    if (!r) return r.error();
    for (const auto& row : r->rows) out.push_back(text_of(row[0]));
    return ok_status();
  });
  if (!st) return st.error();
  return out;
}

// PostgreSQL cannot hold NUL in a text; a file written before the server refused such
// texts may still have one. Found before the target is touched, so that it stays empty
// and the copy can run again once the text is corrected.
Status refuse_nul_rows(Database& source, const std::vector<std::string>& tables) {
  // Scans every cell of every listed table in one read transaction. The first text holding NUL
  // ends the scan with an error naming the table and column, plus the row's id when the table has
  // an id column.
  return source.read([&](Session& s) -> Status {
    for (const auto& t : tables) {
      auto columns = columns_of(s, t);
      if (!columns) return columns.error();
      auto r = s.query(select_all(t, *columns));
      if (!r) return r.error();
      // When there is no id column, id equals the column count and the row part of the message
      // stays empty.
      size_t id = static_cast<size_t>(std::find(columns->begin(), columns->end(), "id") - columns->begin());
      for (const auto& row : r->rows)
        for (size_t c = 0; c < row.size(); ++c) {
          auto* text = std::get_if<std::string>(&row[c]);
          if (!text || text->find('\0') == std::string::npos) continue;
          std::string where = id < row.size() ? " (Zeile " + text_of(row[id]) + ")" : "";
          return make_error("22021",
                            "In „" + t + "“, Spalte „" + (*columns)[c] + "“" + where +
                                ", steht ein Nullzeichen (\\u0000), das PostgreSQL nicht speichern kann. Bitte den "
                                "Text korrigieren und erneut kopieren; PostgreSQL bleibt unverändert.",
                            t + "." + (*columns)[c]);
        }
    }
    return ok_status();
  });
}

Error mismatch(const std::string& table, const std::string& what) {
  return make_error("db_copy_mismatch", "Die Prüfung nach dem Kopieren schlägt fehl: " + what + " in „" + table + "“.",
                    table);
}

// Inside the target's transaction: every table has the source's rows and content, and
// every hash chain link points to a row of its table.
Status check_copy(Session& s, const std::vector<std::string>& order,
                  std::map<std::string, std::vector<std::string>>& columns,
                  const std::map<std::string, std::pair<int64_t, std::string>>& source_prints, int64_t& chained_rows) {
  // Per table in copy order, the row count is compared first and then the digest. Only tables with
  // both hash and prev_hash then check for rows whose non-null, non-empty prev_hash matches no
  // hash of the same table.
  for (const auto& t : order) {
    const auto& a = source_prints.at(t);
    auto b = fingerprint(s, t, columns[t]);
    if (!b) return b.error();
    if (a.first != b->first)
      return mismatch(t, std::to_string(a.first) + " Zeilen in SQLite, " + std::to_string(b->first) + " in PostgreSQL");
    if (a.second != b->second) return mismatch(t, "ein abweichender Inhalt");
    const auto& cols = columns[t];
    if (std::find(cols.begin(), cols.end(), "hash") == cols.end() ||
        std::find(cols.begin(), cols.end(), "prev_hash") == cols.end())
      continue;
    std::string q = quote_ident(t);
    // clang-format off
    auto r = s.query("SELECT count(*), coalesce(sum(CASE WHEN x.prev_hash IS NOT NULL AND x.prev_hash <> '' AND"
                     " NOT EXISTS (SELECT 1 FROM " + q + " y WHERE y.hash = x.prev_hash) THEN 1 ELSE 0 END), 0)"
                     " FROM " + q + " x WHERE x.hash IS NOT NULL");
    // clang-format on
    if (!r) return r.error();
    // count(*) counts only rows with a hash. The coalesce keeps broken at 0 for a table without
    // such rows.
    int64_t chained = std::get<int64_t>(r->rows[0][0]);
    int64_t broken = std::get<int64_t>(r->rows[0][1]);
    if (broken > 0) return mismatch(t, "die Hash-Kette ist an " + std::to_string(broken) + " Stellen unterbrochen");
    // chained_rows adds up over all chained tables for the final report.
    chained_rows += chained;
  }
  return ok_status();
}

}  // namespace

Result<CopyReport> copy_database(Database& source, Database& target, const std::vector<Migration>& migrations,
                                 const std::function<void(const std::string&)>& progress) {
  CopyReport report;
  // The first table name found goes into the error's detail.
  auto target_tables = tables_of(target);
  if (!target_tables) return target_tables.error();
  if (!target_tables->empty())
    return make_error("db_not_empty", "Die PostgreSQL-Datenbank ist nicht leer. Bitte eine leere Datenbank angeben.",
                      target_tables->front());
  // The source is migrated before its tables are listed, so the list and columns belong to the
  // level both sides then share.
  auto level = migrate(source, migrations);
  if (!level) return level.error();
  auto copied = copied_tables_of(source);
  if (!copied) return copied.error();
  // The NUL scan comes before the target is migrated, so a refused copy leaves the target without
  // tables and it passes the emptiness check on the next attempt.
  if (auto refused = refuse_nul_rows(source, *copied); !refused) return refused.error();
  auto target_level = migrate(target, migrations);
  if (!target_level) return target_level.error();
  report.level = *level;
  progress("Datenstand " + format_level(*level) + " auf beiden Seiten.");

  // Listed again after migrating: a table is copied only if it exists on both sides.
  target_tables = tables_of(target);
  if (!target_tables) return target_tables.error();
  // Tables of the embedded engine alone (its full-text index) are rebuilt there, not copied.
  std::vector<std::string> tables;
  for (const auto& t : *copied)
    if (t != "schema_migrations" && std::find(target_tables->begin(), target_tables->end(), t) != target_tables->end())
      tables.push_back(t);
  std::map<std::string, std::vector<std::string>> self_keys;
  // Foreign keys are read from the target, whose constraints the inserts must satisfy.
  auto order = in_key_order(target, tables, self_keys);
  if (!order) return order.error();

  std::map<std::string, std::vector<std::string>> columns;
  std::map<std::string, std::pair<int64_t, std::string>> source_prints;
  // Columns and fingerprints of all tables come from one read transaction of the source.
  Status st = source.read([&](Session& s) -> Status {
    for (const auto& t : *order) {
      auto c = columns_of(s, t);
      if (!c) return c.error();
      columns[t] = *c;
      auto print = fingerprint(s, t, *c);
      if (!print) return print.error();
      source_prints[t] = *print;
    }
    return ok_status();
  });
  if (!st) return st.error();

  // Copy and check in one transaction of the target: a copy that does not match leaves
  // no rows behind.
  st = target.write([&](Session& s) -> Status {
    report.tables.clear();  // PostgreSQL runs the work again after a deadlock
    report.chained_rows = 0;
    const bool pg = s.dialect().name() == "postgres";
    for (const auto& t : *order) {
      // Every source column must exist on the target. Extra target columns are left out of the
      // INSERT and get their defaults.
      auto target_columns = columns_of(s, t);
      if (!target_columns) return target_columns.error();
      for (const auto& c : columns[t])
        if (std::find(target_columns->begin(), target_columns->end(), c) == target_columns->end())
          return mismatch(t, "die Spalte „" + c + "“ fehlt");
      // Triggers that derive rows (search index) stay quiet: their rows are copied too.
      if (pg)
        if (auto r = s.execute_script("ALTER TABLE " + quote_ident(t) + " DISABLE TRIGGER USER"); !r) return r;
    }
    // Rows the migrations wrote (the shipped roles) come again with the copy.
    for (auto it = order->rbegin(); it != order->rend(); ++it)
      if (auto r = s.query("DELETE FROM " + quote_ident(*it)); !r) return r.error();
    // The deletes ran in reverse order, children before parents. The inserts run in key order, so
    // each foreign key finds its parent row.
    for (const auto& t : *order) {
      int64_t count = 0;
      // self_keys[t] yields an empty list for tables without self keys, and their rows then keep
      // their order.
      if (auto r = copy_table(s, source, t, columns[t], self_keys[t], count); !r) return r;
      report.tables.push_back({t, count});
      progress(t + ": " + std::to_string(count) + " Zeilen");
    }
    // Triggers are enabled again and the sequences set inside the same transaction, so a rollback
    // undoes these steps too.
    if (pg) {
      for (const auto& t : *order)
        if (auto r = s.execute_script("ALTER TABLE " + quote_ident(t) + " ENABLE TRIGGER USER"); !r) return r;
      // Sequences behind serial and identity columns continue after the copied values.
      auto seqs = s.query(
          "SELECT c.relname::text, a.attname::text, pg_get_serial_sequence(quote_ident(c.relname), a.attname)"
          " FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped"
          " WHERE c.relnamespace = current_schema()::regnamespace AND c.relkind = 'r'"
          " AND pg_get_serial_sequence(quote_ident(c.relname), a.attname) IS NOT NULL");
      if (!seqs) return seqs.error();
      for (const auto& row : seqs->rows) {
        // setval with false makes the next nextval return exactly max + 1. Example: ids up to 57
        // make the next row 58, and an empty table starts at 1. The sequence name is bound as text
        // and cast to regclass.
        auto set = s.query("SELECT setval(" + s.dialect().placeholder(1) + "::regclass, coalesce(max(" +
                               quote_ident(text_of(row[1])) + "), 0) + 1, false) FROM " + quote_ident(text_of(row[0])),
                           {text_of(row[2])});
        if (!set) return set.error();
      }
    }
    // The check runs last inside the write, so any mismatch rolls back all copied rows.
    return check_copy(s, *order, columns, source_prints, report.chained_rows);
  });
  if (!st) return st.error();

  // Reported only after the commit succeeded.
  progress("Geprüft: Zeilenzahlen und Inhalt aller " + std::to_string(order->size()) + " Tabellen, " +
           std::to_string(report.chained_rows) + " verkettete Zeilen.");
  return report;
}

}  // namespace velkor::db
