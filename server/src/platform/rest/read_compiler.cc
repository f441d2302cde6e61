/*
 * Compiles a parsed REST read into one SQL statement that returns the matching rows as a JSON
 * array. The Compiler turns the select list into a JSON-object expression per row, embeds related
 * tables as correlated subqueries, and translates the filter tree and the order terms. It adds
 * each reached table's scope condition from Access along the way. Every literal goes through
 * SqlParams::bind, which appends it to the parameter list and returns a numbered placeholder, so
 * the SQL text only works with the parameters of the same SqlParams. Aliases come from one counter
 * per Compiler, with t0 for the top table. compile_condition reuses the WHERE building for other
 * actions.
 */
#include "platform/rest/read_compiler.h"

#include <cctype>
#include <nlohmann/json.hpp>

#include "common/timestamps.h"

namespace velkor::rest {
namespace {

using db::quote_ident;

// The SQL-style code and English message sit next to a German text that names both column and
// table.
Error unknown_column(const Table& t, std::string_view column) {
  return make_error("42703", "column " + t.name + "." + std::string(column) + " does not exist",
                    "Die Spalte „" + std::string(column) + "“ gibt es in „" + t.name + "“ nicht.");
}

Error unsupported(const std::string& what) {
  // Used for constructs the grammar accepts but this compiler refuses, under code PGRST100.
  return make_error("PGRST100", "failed to parse " + what, what + " wird nicht unterstützt");
}

// Compiles against one table; aliases t0, t1, … are handed out per statement.
class Compiler {
 public:
  // Only references are kept, so catalog, access, query and params must outlive the Compiler.
  Compiler(const Catalog& catalog, const Access& access, const RestQuery& query, SqlParams& params)
      : catalog_(catalog), access_(access), query_(query), p_(params) {}

  // Each call yields a new alias, the first being t1, so nested subqueries and EXISTS clauses
  // never share one.
  std::string next_alias() { return "t" + std::to_string(alias_counter_++); }

  // A column's value as SQL (for filters and order): json paths navigate JSON columns.
  Result<std::string> column_expr(const Table& t, const std::string& alias, const std::string& column,
                                  const JsonPath& json) {
    const Column* c = t.column(column);
    if (!c) return unknown_column(t, column);
    // Each JSON key wraps the expression once more with the dialect's json_get and a bound key.
    // Only the last step may ask for text. For example, keys a and b give two nested json_get
    // calls over t0's column.
    std::string e = alias + "." + quote_ident(column);
    for (size_t i = 0; i < json.keys.size(); ++i) {
      bool last = i + 1 == json.keys.size();
      e = p_.dialect().json_get(e, p_.bind(json_key(json.keys[i])), last && json.last_is_text);
    }
    return e;
  }

  // A column's value as a JSON member (select lists).
  Result<std::string> column_json(const Table& t, const std::string& alias, const SelectItem& item) {
    const Column* c = t.column(item.name);
    if (!c) return unknown_column(t, item.name);
    auto raw = column_expr(t, alias, item.name, item.json);
    if (!raw) return raw.error();
    const auto& d = p_.dialect();
    if (!item.cast.empty()) return cast_json(*raw, item.cast);
    if (!item.json.empty()) return item.json.last_is_text ? *raw : d.json_value(*raw);
    switch (c->type) {
      case ColumnType::Json:
        return d.json_value(*raw);
      case ColumnType::Boolean:
        return d.json_bool(*raw);
      default:
        return *raw;
    }
  }

  Result<std::string> cast_json(const std::string& expr, const std::string& cast) {
    // Only these names are accepted, and the SQL type text comes from this table, so the client's
    // type name never reaches the SQL. An unknown name gives 42704.
    static const std::vector<std::pair<std::string, std::string>> kCasts = {
        {"text", "TEXT"},    {"varchar", "TEXT"},    {"int", "INTEGER"},    {"int4", "INTEGER"},
        {"int8", "INTEGER"}, {"integer", "INTEGER"}, {"bigint", "INTEGER"}, {"numeric", "REAL"},
        {"float", "REAL"},   {"float8", "REAL"},     {"real", "REAL"},      {"double precision", "REAL"},
    };
    for (const auto& [name, sql] : kCasts)
      if (cast == name) return "CAST(" + expr + " AS " + sql + ")";
    if (cast == "json" || cast == "jsonb") return p_.dialect().json_value(expr);
    if (cast == "boolean" || cast == "bool") return p_.dialect().json_bool(expr);
    return make_error("42704", "type \"" + cast + "\" does not exist", "Unbekannter Typ: " + cast);
  }

  // SQL for the JSON object of one row of `t` under `alias`.
  Result<std::string> row_object(const Table& t, const std::string& alias, const std::vector<SelectItem>& items,
                                 const std::string& path, std::vector<std::string>& inner_conditions) {
    // Members are pairs of a bound key and value SQL, joined by the dialect's json_object. Keys
    // are bound as values, never spliced into the text.
    std::vector<std::pair<std::string, std::string>> members;
    for (const SelectItem& item : items) {
      switch (item.kind) {
        case SelectItem::Kind::Star:
          // Star expands to every column in the catalog, which excludes hidden ones, in catalog
          // order, each keyed by its own name.
          for (const Column& c : t.columns) {
            SelectItem col;
            col.name = c.name;
            auto v = column_json(t, alias, col);
            if (!v) return v.error();
            members.emplace_back(p_.bind(c.name), *v);
          }
          break;
        case SelectItem::Kind::Column: {
          auto v = column_json(t, alias, item);
          if (!v) return v.error();
          // The key is the alias if there is one, then the last JSON key, then the column name.
          // For example, a path ending in key city is keyed city.
          std::string key = !item.alias.empty() ? item.alias : item.json.empty() ? item.name : item.json.keys.back();
          members.emplace_back(p_.bind(key), *v);
          break;
        }
        case SelectItem::Kind::Aggregate:
          // Aggregates are refused at this level. A count is only accepted as the sole child of an
          // embed, which embed handles before calling row_object.
          return make_error("PGRST123", "Use of aggregate functions is not allowed",
                            "Aggregate sind nur als eingebettete Zählung (tabelle(count)) möglich.");
        case SelectItem::Kind::Embed: {
          auto e = embed(t, alias, item, path, inner_conditions, members);
          if (!e) return e.error();
          break;
        }
      }
    }
    return p_.dialect().json_object(members);
  }

  // Adds the member(s) of one embedded relation; an inner embed also adds a condition
  // that the parent row has a matching child.
  Status embed(const Table& t, const std::string& alias, const SelectItem& item, const std::string& parent_path,
               std::vector<std::string>& inner_conditions, std::vector<std::pair<std::string, std::string>>& members) {
    // vault_check runs on every candidate target before ambiguity is judged, so a refused target
    // fails the request even when it would not have been chosen.
    auto rels = catalog_.relations(t, item.name, item.hint);
    for (const Relation& r : rels)
      if (auto open = access_.vault_check(*r.target); !open) return open;
    if (rels.empty())
      return make_error(
          "PGRST200",
          "Could not find a relationship between '" + t.name + "' and '" + item.name + "' in the schema cache",
          "Keine Beziehung zwischen „" + t.name + "“ und „" + item.name + "“.");
    if (rels.size() > 1)
      return make_error(
          "PGRST201",
          "Could not embed because more than one relationship was found for '" + t.name + "' and '" + item.name + "'",
          "Mehrdeutige Beziehung; bitte mit !hinweis wählen.");
    // depth_ is shared with logic, so nested embeds and nested filter groups both count toward it.
    if (++depth_ > 16) return unsupported("select (zu tief verschachtelt)");
    const Relation& rel = rels[0];
    const Table& target = *rel.target;
    // path is the dotted embed path used to look up the per-relation options. If the alias form of
    // that path has options, it is used instead. For example, items aliased x under parent p is
    // looked up as "p.x" when that key exists, else as "p.items".
    std::string path = parent_path.empty() ? item.name : parent_path + "." + item.name;
    if (!item.alias.empty() &&
        query_.relations.count(parent_path.empty() ? item.alias : parent_path + "." + item.alias))
      path = parent_path.empty() ? item.alias : parent_path + "." + item.alias;
    const RelationOptions* options = nullptr;
    if (auto it = query_.relations.find(path); it != query_.relations.end()) options = &it->second;

    std::string a = next_alias();
    // For to-one, the child's referenced column equals the parent's key column. For to-many, the
    // child's key column equals the parent's referenced column.
    std::string join =
        rel.to_one ? a + "." + quote_ident(rel.key->ref_column) + " = " + alias + "." + quote_ident(rel.key->column)
                   : a + "." + quote_ident(rel.key->column) + " = " + alias + "." + quote_ident(rel.key->ref_column);
    // The child's View scope is always part of the condition, so embedded rows pass the same scope
    // as a direct read of that table.
    std::string cond = join + " AND " + scope_condition(access_, target, a, Action::View, p_);
    if (options && !options->where.children.empty()) {
      auto w = logic(target, a, options->where);
      if (!w) return w.error();
      cond += " AND " + *w;
    }
    const std::string key = !item.alias.empty() ? item.alias : item.name;
    const auto& d = p_.dialect();

    // `relation(count)`: the number of matching children, as [{"count": n}].
    if (item.children.size() == 1 && item.children[0].kind == SelectItem::Kind::Aggregate &&
        item.children[0].aggregate == Aggregate::Count && item.children[0].name.empty()) {
      std::string count = "(SELECT count(*) FROM " + quote_ident(target.name) + " AS " + a + " WHERE " + cond + ")";
      std::string obj =
          d.json_object({{p_.bind(item.children[0].alias.empty() ? "count" : item.children[0].alias), count}});
      members.emplace_back(p_.bind(key), rel.to_one ? obj : d.json_array_of(obj));
    } else {
      // Inner embeds among the children become extra conditions on this child's rows.
      std::vector<std::string> child_inner;
      auto obj = row_object(target, a, item.children, path, child_inner);
      if (!obj) return obj.error();
      for (const auto& c : child_inner) cond += " AND " + c;
      std::string from = " FROM " + quote_ident(target.name) + " AS " + a + " WHERE " + cond;
      // Each spread column becomes its own scalar subquery over the same FROM and WHERE. This
      // needs a to-one relation and plain columns, so each subquery yields at most one value.
      if (item.spread) {
        if (!rel.to_one) return unsupported("select (... nur für Eins-zu-eins-Beziehungen)");
        // Spread: the child's members join the parent object.
        for (const SelectItem& child : item.children) {
          if (child.kind != SelectItem::Kind::Column) return unsupported("select (... nur mit Spalten)");
          auto v = column_json(target, a, child);
          if (!v) return v.error();
          std::string ck = child.alias.empty() ? child.name : child.alias;
          members.emplace_back(p_.bind(ck), "(SELECT " + *v + from + ")");
        }
      } else if (rel.to_one) {
        // LIMIT 1 keeps a to-one embed a single object even if the join matches more rows.
        members.emplace_back(p_.bind(key), "(SELECT " + *obj + from + " LIMIT 1)");
      } else {
        std::string order;
        if (options && !options->order.empty()) {
          auto o = order_by(target, a, options->order);
          if (!o) return o.error();
          order = " ORDER BY " + *o;
        }
        std::string range;
        if (options && (options->limit || options->offset)) {
          // The offset defaults to 0. When only an offset is given, the limit is the dialect's
          // no-limit text.
          range = " LIMIT " + limit_text(options->limit) + " OFFSET " + p_.bind(options->offset.value_or(0));
        }
        // The inner SELECT orders and pages the child objects, and the outer one aggregates them
        // into a single array.
        members.emplace_back(p_.bind(key), "(SELECT " + d.json_array_agg("_j", "") + " FROM (SELECT " + *obj +
                                               " AS _j" + from + order + range + ") AS _r)");
      }
    }
    // An inner join adds an EXISTS to the parent's conditions. It uses a copy of the condition
    // with the alias renamed, for example t2 to t2x, so it does not clash with the member subquery
    // that still uses t2.
    if (item.join == JoinType::Inner)
      inner_conditions.push_back("EXISTS (SELECT 1 FROM " + quote_ident(target.name) + " AS " + a + "x WHERE " +
                                 rename_alias(cond, a, a + "x") + ")");
    --depth_;
    return ok_status();
  }

  // The condition text uses the alias in column references only ("tN."), so renaming
  // for the EXISTS copy is a plain textual swap of that prefix.
  static std::string rename_alias(const std::string& sql, const std::string& from, const std::string& to) {
    std::string out;
    std::string needle = from + ".";
    for (size_t i = 0; i < sql.size();) {
      // A match must start at an identifier boundary, so text like xt1. or _t1. is left alone when
      // renaming t1.
      bool boundary = i == 0 || !(std::isalnum(static_cast<unsigned char>(sql[i - 1])) || sql[i - 1] == '_');
      if (boundary && sql.compare(i, needle.size(), needle) == 0) {
        out += to + ".";
        i += needle.size();
      } else {
        out += sql[i++];
      }
    }
    return out;
  }

  Result<std::string> logic(const Table& t, const std::string& alias, const LogicNode& node) {
    // Nesting beyond 32 levels, counted together with open embeds, is refused.
    if (++depth_ > 32) return unsupported("Logik (zu tief verschachtelt)");
    std::vector<std::string> parts;
    for (const auto& child : node.children) {
      Result<std::string> part = std::holds_alternative<Filter>(child) ? filter(t, alias, std::get<Filter>(child))
                                                                       : logic(t, alias, std::get<LogicNode>(child));
      if (!part) return part.error();
      parts.push_back(*part);
    }
    --depth_;
    std::string out;
    for (const auto& part : parts) out += (out.empty() ? "" : node.is_and ? " AND " : " OR ") + part;
    // An empty group becomes TRUE under AND and FALSE under OR, so an empty and-group matches
    // every row and an empty or-group matches none.
    if (out.empty()) out = p_.dialect().literal(node.is_and);
    out = "(" + out + ")";
    return node.negated ? "NOT " + out : out;
  }

  Result<std::string> filter(const Table& t, const std::string& alias, const Filter& f) {
    // Each step of the path must resolve to exactly one relation, in either direction. Each step
    // adds its join and that table's View scope, and its FROM item goes into from_list_.
    if (!f.relation_path.empty()) {
      // A condition on an embedded to-one table: the row has such a neighbour.
      const Table* cur = &t;
      std::string cur_alias = alias;
      std::string joins;
      for (const std::string& rel_name : f.relation_path) {
        auto rels = catalog_.relations(*cur, rel_name, "");
        for (const Relation& r : rels)
          if (auto open = access_.vault_check(*r.target); !open) return open.error();
        if (rels.size() != 1)
          return make_error("PGRST200", "Could not find a relationship between '" + cur->name + "' and '" + rel_name +
                                            "' in the schema cache");
        std::string a = next_alias();
        const Relation& rel = rels[0];
        std::string on =
            rel.to_one
                ? a + "." + quote_ident(rel.key->ref_column) + " = " + cur_alias + "." + quote_ident(rel.key->column)
                : a + "." + quote_ident(rel.key->column) + " = " + cur_alias + "." + quote_ident(rel.key->ref_column);
        joins +=
            (joins.empty() ? "" : " AND ") + on + " AND " + scope_condition(access_, *rel.target, a, Action::View, p_);
        from_list_.push_back(quote_ident(rel.target->name) + " AS " + a);
        cur = rel.target;
        cur_alias = a;
      }
      Filter plain = f;
      plain.relation_path.clear();
      // The same filter, without its path, is then compiled against the last table and alias of
      // the walk.
      auto inner = filter(*cur, cur_alias, plain);
      if (!inner) return inner.error();
      std::string from;
      for (const auto& fl : from_list_) from += (from.empty() ? "" : ", ") + fl;
      // from_list_ is emptied so the next filter with a relation path starts with its own FROM
      // list.
      from_list_.clear();
      return "EXISTS (SELECT 1 FROM " + from + " WHERE " + joins + " AND " + *inner + ")";
    }
    const Column* c = t.column(f.column);
    if (!c) return unknown_column(t, f.column);
    auto expr_r = column_expr(t, alias, f.column, f.json);
    if (!expr_r) return expr_r.error();
    const std::string& e = *expr_r;
    // Through a JSON path the value is compared as text, whatever the column's declared type.
    ColumnType type = f.json.empty() ? c->type : ColumnType::Text;
    // For example, on a Boolean column the text "t" is bound as 1, while on a Text column it is
    // bound as "t".
    auto value = [&](const std::string& v) { return p_.bind(text_to_value(v, type)); };
    std::string sql;
    auto compare = [&](const char* op, const std::string& v) { return e + " " + op + " " + value(v); };
    auto one = [&](FilterOp op, const std::string& v) -> Result<std::string> {
      switch (op) {
        case FilterOp::Eq:
          return compare("=", v);
        case FilterOp::Neq:
          return compare("<>", v);
        case FilterOp::Gt:
          return compare(">", v);
        case FilterOp::Gte:
          return compare(">=", v);
        case FilterOp::Lt:
          return compare("<", v);
        case FilterOp::Lte:
          return compare("<=", v);
        case FilterOp::Like:
          // The pattern from like_pattern is bound, and backslash is declared as its escape
          // character.
          return e + " LIKE " + p_.bind(like_pattern(v)) + " ESCAPE '\\'";
        case FilterOp::Ilike:
          return p_.dialect().ilike(e, p_.bind(like_pattern(v)));
        case FilterOp::IsDistinct:
          return e + " IS DISTINCT FROM " + value(v);
        default:
          return unsupported(std::string("Operator ") + std::string(filter_op_name(op)));
      }
    };
    switch (f.op) {
      case FilterOp::In: {
        nlohmann::json items = nlohmann::json::array();
        for (const auto& item : f.list) items.push_back(item);
        // By default the list goes as one bound JSON array. For Boolean columns each item is
        // converted through text_to_value and placed in a plain IN list instead, and an empty list
        // there becomes FALSE.
        sql = p_.dialect().in_json_array(e, p_.bind(safe_dump(items)));
        if (type == ColumnType::Boolean) {
          std::string alt;
          for (const auto& item : f.list) alt += (alt.empty() ? "" : ", ") + value(item);
          sql = alt.empty() ? p_.dialect().literal(false) : e + " IN (" + alt + ")";
        }
        break;
      }
      case FilterOp::Is:
        switch (f.is_value) {
          // Unknown is compiled the same as Null.
          case IsValue::Null:
          case IsValue::Unknown:
            sql = e + " IS NULL";
            break;
          case IsValue::True:
            sql = p_.dialect().truth(e, true);
            break;
          case IsValue::False:
            sql = p_.dialect().truth(e, false);
            break;
        }
        break;
      case FilterOp::Cs:
      case FilterOp::Cd:
      case FilterOp::Ov: {
        // The operand is the raw value when it is JSON, otherwise the list items as a JSON array.
        std::string operand = p_.bind(f.value_is_json ? f.value : list_json(f));
        std::string col = p_.dialect().json_value(e);
        if (f.op == FilterOp::Ov) {
          sql = p_.dialect().json_overlaps(col, operand);
        } else {
          // cs and cd differ only in argument order: cs passes (column, operand) to json_contains
          // and cd passes (operand, column). A NULL column never matches either.
          std::string outer = f.op == FilterOp::Cs ? operand : col;
          std::string inner = f.op == FilterOp::Cs ? col : operand;
          sql = "(" + e + " IS NOT NULL AND " + p_.dialect().json_contains(inner, outer) + ")";
        }
        break;
      }
      case FilterOp::Match:
      case FilterOp::Imatch:
      case FilterOp::Sl:
      case FilterOp::Sr:
      case FilterOp::Nxl:
      case FilterOp::Nxr:
      case FilterOp::Adj:
      case FilterOp::Fts:
      case FilterOp::Plfts:
      case FilterOp::Phfts:
      case FilterOp::Wfts:
        // These operators are recognised by the parser but refused here with PGRST100.
        return unsupported(std::string("Operator ") + std::string(filter_op_name(f.op)));
      default:
        // A quantified operator expands over the list, joined by OR for any and AND for all. An
        // empty list becomes FALSE for any and TRUE for all.
        if (f.quantifier != Quantifier::None) {
          std::string joined;
          for (const auto& item : f.list) {
            auto part = one(f.op, item);
            if (!part) return part.error();
            joined += (joined.empty() ? "" : f.quantifier == Quantifier::Any ? " OR " : " AND ") + *part;
          }
          sql = joined.empty() ? p_.dialect().literal(f.quantifier != Quantifier::Any) : "(" + joined + ")";
        } else {
          auto part = one(f.op, f.value);
          if (!part) return part.error();
          sql = *part;
        }
    }
    // Every filter comes back parenthesised, so callers can join it without caring about
    // precedence.
    return f.negated ? "NOT (" + sql + ")" : "(" + sql + ")";
  }

  static std::string list_json(const Filter& f) {
    nlohmann::json arr = nlohmann::json::array();
    for (const auto& item : f.list) arr.push_back(item);
    return safe_dump(arr);
  }

  // Filter values may hold any bytes; invalid UTF-8 becomes U+FFFD instead of throwing.
  static std::string safe_dump(const nlohmann::json& j) {
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }

  Result<std::string> order_by(const Table& t, const std::string& alias, const std::vector<OrderTerm>& terms) {
    std::string out;
    for (const OrderTerm& term : terms) {
      std::string e;
      if (!term.relation_path.empty()) {
        // Ordering by a column of an embedded to-one table.
        const Table* cur = &t;
        std::string cur_alias = alias;
        std::string sub_from, sub_where;
        for (const auto& rel_name : term.relation_path) {
          auto rels = catalog_.relations(*cur, rel_name, "");
          for (const Relation& r : rels)
            if (auto open = access_.vault_check(*r.target); !open) return open.error();
          // Every step must be exactly one to-one relation, so the subquery follows a single key
          // chain. Anything else is refused with PGRST118.
          if (rels.size() != 1 || !rels[0].to_one)
            return make_error("PGRST118", "A related order on '" + rel_name + "' is not possible");
          std::string a = next_alias();
          const Relation& rel = rels[0];
          sub_from += (sub_from.empty() ? "" : ", ") + quote_ident(rel.target->name) + " AS " + a;
          sub_where += (sub_where.empty() ? "" : " AND ") + a + "." + quote_ident(rel.key->ref_column) + " = " +
                       cur_alias + "." + quote_ident(rel.key->column) + " AND " +
                       scope_condition(access_, *rel.target, a, Action::View, p_);
          cur = rel.target;
          cur_alias = a;
        }
        auto c = column_expr(*cur, cur_alias, term.column, term.json);
        if (!c) return c.error();
        // The related value is a scalar subquery over the joined chain, with each table limited by
        // its View scope.
        e = "(SELECT " + *c + " FROM " + sub_from + " WHERE " + sub_where + ")";
      } else {
        auto c = column_expr(t, alias, term.column, term.json);
        if (!c) return c.error();
        e = *c;
        const Column* col = t.column(term.column);
        // Text columns get the dialect's collation clause, unless a JSON path yields a JSON value
        // rather than text.
        if (col && col->type == ColumnType::Text && (term.json.empty() || term.json.last_is_text))
          e += p_.dialect().text_collation();
      }
      // Nulls sort as in PostgreSQL unless asked: last when ascending, first when descending.
      // A column that holds no nulls needs no clause, which lets an index give the order.
      bool nulls_first = term.nulls_first.value_or(term.desc);
      // The not-null shortcut only applies to a direct column without a JSON path. For example, an
      // ascending term on a not-null column gets no NULLS clause, while a descending one on a
      // nullable column gets NULLS FIRST.
      const Column* plain = term.relation_path.empty() && term.json.empty() ? t.column(term.column) : nullptr;
      std::string nulls = plain && plain->not_null ? "" : nulls_first ? " NULLS FIRST" : " NULLS LAST";
      out += (out.empty() ? "" : ", ") + e + (term.desc ? " DESC" : " ASC") + nulls;
    }
    return out;
  }

  static std::string json_key(const std::string& key) { return key; }

  // A missing limit becomes the dialect's no-limit text, because an OFFSET here always follows a
  // LIMIT.
  std::string limit_text(std::optional<int64_t> limit) { return limit ? p_.bind(*limit) : p_.dialect().no_limit(); }

  // Timestamps that normalize_timestamp accepts are bound normalised, and any others as given.
  // Boolean text true, t or 1 becomes 1, and false, f or 0 becomes 0. Everything else stays text.
  static db::Value text_to_value(const std::string& v, ColumnType type) {
    if (type == ColumnType::Timestamp)
      if (auto normal = normalize_timestamp(v)) return *normal;
    if (type == ColumnType::Boolean) {
      if (v == "true" || v == "t" || v == "1") return int64_t{1};
      if (v == "false" || v == "f" || v == "0") return int64_t{0};
    }
    return v;
  }

  // Everything of the WHERE clause for the top table.
  Result<std::string> where(const Table& t, const std::string& alias, Action action,
                            const std::vector<std::string>& inner_conditions, const std::string& extra) {
    // The scope condition always comes first. User filters, inner-embed conditions and the
    // caller's extra condition are ANDed after it, and the extra condition is wrapped in
    // parentheses.
    std::string out = scope_condition(access_, t, alias, action, p_);
    if (!query_.where.children.empty()) {
      auto w = logic(t, alias, query_.where);
      if (!w) return w.error();
      out += " AND " + *w;
    }
    for (const auto& c : inner_conditions) out += " AND " + c;
    if (!extra.empty()) out += " AND (" + extra + ")";
    return out;
  }

 private:
  const Catalog& catalog_;
  const Access& access_;
  const RestQuery& query_;
  SqlParams& p_;
  int alias_counter_ = 1;  // t0 is the top table
  // This is the shared nesting counter of embed and logic. Both increment it on entry and
  // decrement it when they finish.
  int depth_ = 0;
  // Holds the FROM items gathered while a filter walks a relation path.
  std::vector<std::string> from_list_;
};

}  // namespace

// The n-th bound value gets placeholder number n. Repeating a placeholder's text reuses the same
// value, which is how the count in compile_read shares the condition.
std::string SqlParams::bind(db::Value value) {
  values_.push_back(std::move(value));
  return dialect_.placeholder(values_.size());
}

std::string scope_condition(const Access& access, const Table& table, const std::string& alias, Action action,
                            SqlParams& params) {
  // No id set means the table is not restricted for this action, so the condition is the literal
  // TRUE.
  auto ids = access.allowed_scope_ids(table, action);
  if (!ids) return params.dialect().literal(true);
  std::string column = alias + "." + quote_ident(table.rule.scope_column);
  // Rows without an owner (the shipped roles) are shared for reading only.
  const bool null_shared =
      (table.rule.null_scope_shared && action == Action::View && access.caller().role == Caller::Role::Authenticated) ||
      (table.rule.null_scope_operators && (action == Action::View || action == Action::Edit) && access.is_operator());
  std::string shared = null_shared ? " OR " + column + " IS NULL" : "";
  // An empty id set gives FALSE, or only the null-scope rows when those are allowed.
  if (ids->empty()) return shared.empty() ? params.dialect().literal(false) : "(" + column + " IS NULL)";
  // One id (the usual case) as a plain comparison, so the planner can walk an index in order.
  if (ids->size() == 1) return "(" + column + " = " + params.bind(*ids->begin()) + shared + ")";
  // Several ids go as one bound JSON array, so the SQL text is the same whatever their number.
  nlohmann::json list = nlohmann::json::array();
  for (const auto& id : *ids) list.push_back(id);
  return "(" + params.dialect().in_json_array(column, params.bind(list.dump())) + shared + ")";
}

// Null stays null. A Json column stores the whole value's dump, for example {"a":1} as text.
// Booleans become 1 or 0. Strings for Timestamp columns are normalised when possible, and "true"
// or "false" for Boolean columns become 1 or 0. Arrays and objects for other columns are stored as
// their dump.
db::Value json_to_value(const nlohmann::json& v, ColumnType type) {
  if (v.is_null()) return nullptr;
  if (type == ColumnType::Json) return v.dump();
  if (v.is_boolean()) return int64_t{v.get<bool>() ? 1 : 0};
  if (v.is_number_integer()) return v.get<int64_t>();
  if (v.is_number_unsigned()) return static_cast<int64_t>(v.get<uint64_t>());
  if (v.is_number_float()) return v.get<double>();
  if (v.is_string()) {
    const std::string& s = v.get_ref<const std::string&>();
    if (type == ColumnType::Timestamp)
      if (auto normal = normalize_timestamp(s)) return *normal;
    if (type == ColumnType::Boolean) {
      if (s == "true") return int64_t{1};
      if (s == "false") return int64_t{0};
    }
    return s;
  }
  return v.dump();
}

Result<std::string> compile_read(const Catalog& catalog, const Access& access, const ReadPlan& plan,
                                 SqlParams& params) {
  Compiler c(catalog, access, *plan.query, params);
  const Table& t = *plan.table;
  std::vector<std::string> inner;
  // The select list is compiled before the WHERE clause, because its inner embeds produce
  // conditions that the WHERE clause needs.
  auto obj = c.row_object(t, "t0", plan.query->select, "", inner);
  if (!obj) return obj.error();
  auto cond = c.where(t, "t0", Action::View, inner, plan.extra_condition);
  if (!cond) return cond.error();
  std::string order;
  if (!plan.query->order.empty()) {
    auto o = c.order_by(t, "t0", plan.query->order);
    if (!o) return o.error();
    order = " ORDER BY " + *o;
  }
  std::string range;
  // A missing limit becomes the dialect's no-limit text when only an offset is given, and a
  // missing offset becomes 0.
  if (plan.limit || plan.offset)
    range = " LIMIT " + (plan.limit ? params.bind(*plan.limit) : params.dialect().no_limit()) + " OFFSET " +
            params.bind(plan.offset.value_or(0));
  // The count reuses the same condition text: placeholders name bound values by number.
  std::string total =
      plan.with_count ? "(SELECT count(*) FROM " + quote_ident(t.name) + " AS t0 WHERE " + *cond + ")" : "NULL";
  // The statement returns one row: body, the JSON array of row objects, and total, the count or
  // NULL.
  return "SELECT " + params.dialect().json_array_agg("_j", "") + " AS body, " + total + " AS total FROM (SELECT " +
         *obj + " AS _j FROM " + quote_ident(t.name) + " AS t0 WHERE " + *cond + order + range + ") AS _r";
}

Result<std::string> compile_condition(const Catalog& catalog, const Access& access, const Table& table,
                                      const RestQuery& query, Action action, SqlParams& params) {
  Compiler c(catalog, access, query, params);
  // This yields only the WHERE text for the table under alias t0, with no select list or
  // inner-embed conditions. The caller's statement must name the table t0.
  return c.where(table, "t0", action, {}, "");
}

}  // namespace velkor::rest
