/*
 * Turns SQL written for SQLite into SQL that PostgreSQL accepts and supplies the PostgreSQL
 * Dialect. tokenize splits text into tokens that tell code from literals, quoted names and
 * comments, so every rewrite touches only code. rewrite_placeholders maps ?N to $N.
 * rewrite_migration first runs passes over the whole token list (IS comparisons, GLOB, scalar
 * max/min), then splits it into statements, turning each CREATE TRIGGER into a PL/pgSQL function
 * plus trigger and giving CREATE/ALTER TABLE columns the domain types. postgres_bootstrap_sql
 * creates the domains, collation and functions that the dialect's SQL and the rewritten migrations
 * call.
 */
#include "platform/db/postgres_dialect.h"

#include <array>
#include <cctype>
#include <deque>
#include <vector>

namespace velkor::db {
namespace {

std::string upper(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char keeps bytes above 0x7F from reaching std::toupper as negative
  // values; keyword tests compare against this result.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Stateless; its only instance comes from postgres_dialect(), and each method only builds SQL
// text.
class PostgresDialect final : public Dialect {
 public:
  std::string name() const override { return "postgres"; }
  // Numbering follows the caller's n, e.g. 3 gives "$3".
  std::string placeholder(size_t n) const override { return "$" + std::to_string(n); }
  std::string ilike(std::string_view expr, std::string_view pattern) const override {
    // Both sides pass through velkor_fold from the bootstrap, so the match ignores case whatever
    // the database's locale; with ESCAPE '\' a pattern must escape % and _ with a backslash.
    return "velkor_fold(" + std::string(expr) + ") LIKE velkor_fold(" + std::string(pattern) + ") ESCAPE '\\'";
  }
  std::string json_object(const std::vector<std::pair<std::string, std::string>>& members) const override {
    // A function takes at most 100 arguments: larger objects are joined as jsonb.
    std::string out;
    // Each chunk takes 50 members, i.e. 100 arguments (key and value). For 120 members the chunks
    // are 0–49, 50–99 and 100–119; with no members one pass yields json_build_object().
    for (size_t start = 0; start < members.size() || start == 0; start += 50) {
      std::string part = "json_build_object(";
      for (size_t i = start; i < members.size() && i < start + 50; ++i) {
        if (i > start) part += ", ";
        part += "(" + members[i].first + ")::text, " + members[i].second;
      }
      part += ")";
      // Chunks after the first are merged by jsonb concatenation, where on a repeated key the
      // later chunk's value wins.
      out = out.empty() ? part : "(" + out + "::jsonb || " + part + "::jsonb)::json";
      if (members.empty()) break;
    }
    return out;
  }
  std::string json_array_agg(std::string_view expr, std::string_view) const override {
    // json_agg answers NULL over zero rows; coalesce turns that into an empty array. The second
    // argument is not used here.
    return "coalesce(json_agg(" + std::string(expr) + "), '[]'::json)";
  }
  std::string json_empty_array() const override { return "'[]'::json"; }
  std::string json_array_of(std::string_view expr) const override {
    return "json_build_array(" + std::string(expr) + ")";
  }
  std::string json_value(std::string_view expr) const override { return "(" + std::string(expr) + ")::json"; }
  std::string json_bool(std::string_view expr) const override {
    std::string e(expr);
    // NULL stays JSON null; 0, 'f' and 'false' become false and any other value becomes true, e.g.
    // 1 or 'yes' → true.
    return "CASE WHEN " + e + " IS NULL THEN NULL WHEN (" + e +
           ")::text IN ('0', 'f', 'false') THEN 'false'::json ELSE 'true'::json END";
  }
  std::string json_get(std::string_view expr, std::string_view key, bool as_text) const override {
    // ->> answers text and -> answers jsonb; the key is cast to text so a bound parameter gets a
    // type.
    return "((" + std::string(expr) + ")::jsonb" + (as_text ? " ->> " : " -> ") + "(" + std::string(key) + ")::text)";
  }
  std::string in_json_array(std::string_view expr, std::string_view placeholder) const override {
    std::string e(expr);
    // The placeholder carries a JSON array as text, e.g. '["1","2"]'; its elements are compared as
    // text.
    std::string items = "jsonb_array_elements_text((" + std::string(placeholder) + ")::jsonb)";
    // Row locators as a list that a tid scan can use.
    if (e.size() >= 4 && e.compare(e.size() - 4, 4, "ctid") == 0)
      return e + " = ANY (ARRAY(SELECT x::tid FROM " + items + " AS x))";
    // With expr id this gives (id)::text IN (SELECT …), so an integer column matches the string
    // elements.
    return "(" + e + ")::text IN (SELECT " + items + ")";
  }
  std::string json_contains(std::string_view hay, std::string_view needle) const override {
    // jsonb containment: true when every part of needle appears in hay.
    return "((" + std::string(hay) + ")::jsonb @> (" + std::string(needle) + ")::jsonb)";
  }
  std::string json_overlaps(std::string_view a, std::string_view b) const override {
    // True when some element of a equals some element of b as jsonb values, so 1 and "1" do not
    // match.
    return "EXISTS (SELECT 1 FROM jsonb_array_elements((" + std::string(a) + ")::jsonb) x JOIN jsonb_array_elements((" +
           std::string(b) + ")::jsonb) y ON x = y)";
  }
  std::string truth(std::string_view expr, bool value) const override {
    // IS TRUE turns NULL into false for both values, so a NULL expression counts neither as true
    // nor as false.
    return "((" + std::string(expr) + ")::text " + (value ? "NOT IN" : "IN") + " ('0', 'f', 'false')) IS TRUE";
  }
  std::string literal(bool value) const override { return value ? "TRUE" : "FALSE"; }
  std::string for_update() const override { return " FOR UPDATE"; }
  // A transaction-scoped advisory lock, freed at commit or rollback, so processes that migrate at
  // once take turns.
  std::string migration_lock_sql() const override { return "SELECT pg_advisory_xact_lock(7462011)"; }
  // velkor_de is the ICU collation created in postgres_bootstrap_sql.
  std::string text_collation() const override { return " COLLATE velkor_de"; }
  // Pairs with the ctid branch of in_json_array.
  std::string row_locator() const override { return "ctid"; }
  std::string no_limit() const override { return "ALL"; }
  // Materialised views answer as "view" and partitioned tables as "table"; a name missing from the
  // current schema answers no row.
  std::string object_kind_sql() const override {
    return "SELECT CASE c.relkind WHEN 'v' THEN 'view' WHEN 'm' THEN 'view' ELSE 'table' END FROM pg_class c"
           " WHERE c.relname = $1 AND c.relnamespace = current_schema()::regnamespace AND c.relkind IN ('r', 'p', 'v', "
           "'m')";
  }
  std::string tables_sql() const override {
    return "SELECT relname::text FROM pg_class WHERE relnamespace = current_schema()::regnamespace"
           " AND relkind IN ('r', 'p') ORDER BY 1";
  }
  // Each row: name, type, not-null as 0/1, default expression or NULL, primary-key membership as
  // 0/1, in column order.
  std::string columns_sql() const override {
    // The domains answer under the type names the migration declared.
    return "SELECT a.attname::text, CASE t.typname WHEN 'vk_boolean' THEN 'boolean' WHEN 'vk_json' THEN 'jsonb'"
           " WHEN 'vk_uuid' THEN 'uuid' WHEN 'vk_timestamptz' THEN 'timestamptz' WHEN 'vk_date' THEN 'date'"
           " ELSE format_type(a.atttypid, a.atttypmod) END, a.attnotnull::int, pg_get_expr(d.adbin, d.adrelid),"
           " (EXISTS (SELECT 1 FROM pg_index i WHERE i.indrelid = c.oid AND i.indisprimary"
           " AND a.attnum = ANY (i.indkey)))::int"
           " FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped"
           " JOIN pg_type t ON t.oid = a.atttypid LEFT JOIN pg_attrdef d ON d.adrelid = c.oid AND d.adnum = a.attnum"
           " WHERE c.relname = $1 AND c.relnamespace = current_schema()::regnamespace ORDER BY a.attnum";
  }
  std::string foreign_keys_sql() const override {
    // Only the first column of each key (conkey[1], confkey[1]) is joined, so a composite key
    // reports just its first column pair.
    return "SELECT a.attname::text, rc.relname::text, ra.attname::text FROM pg_constraint k"
           " JOIN pg_class c ON c.oid = k.conrelid JOIN pg_class rc ON rc.oid = k.confrelid"
           " JOIN pg_attribute a ON a.attrelid = k.conrelid AND a.attnum = k.conkey[1]"
           " JOIN pg_attribute ra ON ra.attrelid = k.confrelid AND ra.attnum = k.confkey[1]"
           " WHERE k.contype = 'f' AND c.relname = $1 AND c.relnamespace = current_schema()::regnamespace"
           " ORDER BY k.conname";
  }
};

// A lexer just good enough to tell code from literals, quoted names and comments.
struct Token {
  enum Kind { Space, Comment, String, Quoted, Word, Number, Placeholder, Other } kind;
  // A view into the scanned text, or into storage that outlives the tokens once a pass replaces
  // it.
  std::string_view text;
};

// Each byte lands in exactly one token and each branch moves on by at least one byte, so joining
// all token texts gives the input back; the rewrites depend on that.
std::vector<Token> tokenize(std::string_view s) {
  std::vector<Token> out;
  size_t i = 0;
  auto is_word = [](char c) {
    // '$' and bytes with the high bit count as word characters, so UTF-8 names and "$1" stay one
    // Word.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || (c & 0x80);
  };
  while (i < s.size()) {
    size_t start = i;
    char c = s[i];
    Token::Kind kind = Token::Other;
    if (std::isspace(static_cast<unsigned char>(c))) {
      while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
      kind = Token::Space;
    } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      while (i < s.size() && s[i] != '\n') ++i;
      kind = Token::Comment;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      // An unclosed block comment runs to the end of the text.
      auto end = s.find("*/", i + 2);
      i = end == std::string_view::npos ? s.size() : end + 2;
      kind = Token::Comment;
    } else if (c == '\'' || c == '"') {
      ++i;
      while (i < s.size()) {
        if (s[i] == c) {
          // A doubled quote is an escaped quote: 'it''s' stays one String. An unclosed literal
          // runs to the end.
          if (i + 1 < s.size() && s[i + 1] == c) {
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        ++i;
      }
      // Single quotes make a String literal, double quotes a Quoted name.
      kind = c == '\'' ? Token::String : Token::Quoted;
    } else if (c == '$' && i + 1 < s.size() &&
               (s[i + 1] == '$' || std::isalpha(static_cast<unsigned char>(s[i + 1])))) {
      // Dollar quoting: $tag$ … $tag$ (only in files written for PostgreSQL).
      auto close = s.find('$', i + 1);
      // The tag reaches through the next '$', e.g. "$velkor$"; "$$" gives a tag with nothing
      // inside.
      std::string_view tag = close == std::string_view::npos ? s.substr(i) : s.substr(i, close - i + 1);
      bool valid = close != std::string_view::npos;
      // Inner tag characters must be letters, digits or '_'; otherwise only the '$' is taken, as
      // Other.
      for (char t : tag.substr(1, tag.size() > 1 ? tag.size() - 2 : 0))
        if (!std::isalnum(static_cast<unsigned char>(t)) && t != '_') valid = false;
      if (valid) {
        // The body ends at the same tag after the opening one, or at the end of the text when none
        // follows.
        auto end = s.find(tag, i + tag.size());
        i = end == std::string_view::npos ? s.size() : end + tag.size();
        kind = Token::String;
      } else {
        ++i;
      }
    } else if (c == '?' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1]))) {
      // "?N" becomes a Placeholder; a "?" without digits falls through to Other.
      ++i;
      while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
      kind = Token::Placeholder;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '.')) ++i;
      kind = Token::Number;
    } else if (is_word(c)) {
      while (i < s.size() && is_word(s[i])) ++i;
      kind = Token::Word;
    } else {
      ++i;
    }
    out.push_back({kind, s.substr(start, i - start)});
  }
  return out;
}

// Words after which a type word is a name, not a column's type.
bool names_follow(const std::string& word) {
  // column_types checks the previous word against this list; in ALTER TABLE t RENAME TO date, date
  // follows TO and is kept.
  static const std::array<const char*, 24> kWords = {
      "TABLE",      "EXISTS",  "COLUMN",  "TO",      "AS",     "ADD",   "DROP", "CONSTRAINT",
      "REFERENCES", "ON",      "IF",      "ALTER",   "RENAME", "INDEX", "KEY",  "UNIQUE",
      "CHECK",      "PRIMARY", "FOREIGN", "DEFAULT", "NULL",   "NOT",   "AND",  "OR"};
  for (const char* w : kWords)
    if (word == w) return true;
  return false;
}

// Takes an upper-case word; nullptr leaves the word as written.
const char* domain_for(const std::string& word) {
  if (word == "BOOLEAN" || word == "BOOL") return "vk_boolean";
  if (word == "JSONB" || word == "JSON") return "vk_json";
  if (word == "UUID") return "vk_uuid";
  if (word == "TIMESTAMPTZ") return "vk_timestamptz";
  if (word == "DATE") return "vk_date";
  return nullptr;
}

}  // namespace

const Dialect& postgres_dialect() {
  // A function-local static, built once on first use; C++ makes that first construction
  // thread-safe.
  static const PostgresDialect d;
  return d;
}

// Only Placeholder tokens change, so "WHERE id = ?2 AND n = '?1'" becomes "WHERE id = $2 AND n =
// '?1'".
std::string rewrite_placeholders(std::string_view sql) {
  std::string out;
  out.reserve(sql.size());
  for (const Token& t : tokenize(sql)) {
    if (t.kind == Token::Placeholder) {
      out += '$';
      out += t.text.substr(1);
    } else {
      out += t.text;
    }
  }
  return out;
}

namespace {

using Tokens = std::vector<Token>;

std::string join(const Tokens& tokens, size_t from, size_t to) {
  std::string out;
  // Stops at the end of tokens even when `to` lies beyond it.
  for (size_t i = from; i < to && i < tokens.size(); ++i) out += tokens[i].text;
  return out;
}

// Case-insensitive; w must be given in upper case.
bool is_word(const Token& t, const char* w) { return t.kind == Token::Word && upper(t.text) == w; }

// Statements of a migration, each with its closing ";". A trigger's body keeps its
// inner statements: it ends at the END (outside CASE … END) before a ";".
std::vector<Tokens> statements(const Tokens& all) {
  // Starts with one empty statement; tokens after the last ";" form a final statement without one.
  // head keeps the first three words so CREATE TRIGGER is found with or without a word such as
  // TEMP between.
  std::vector<Tokens> out(1);
  std::vector<std::string> head;
  bool trigger = false, in_body = false;
  int cases = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    const Token& t = all[i];
    out.back().push_back(t);
    if (t.kind == Token::Word) {
      std::string w = upper(t.text);
      if (head.size() < 3) head.push_back(w);
      if (head.size() >= 2 && head[0] == "CREATE" &&
          (head[1] == "TRIGGER" || (head.size() == 3 && head[2] == "TRIGGER")))
        trigger = true;
      // Inside a trigger body CASE opens a level and END closes it. In BEGIN SELECT CASE WHEN x
      // THEN 1 END; END; the first END closes the CASE, the second the body.
      if (trigger && !in_body && w == "BEGIN")
        in_body = true;
      else if (in_body && w == "CASE")
        ++cases;
      else if (in_body && w == "END") {
        if (cases > 0)
          --cases;
        else
          in_body = false;
      }
    }
    // A ";" inside the body does not end the statement.
    if (t.kind == Token::Other && t.text == ";" && !in_body) {
      out.emplace_back();
      head.clear();
      trigger = false;
      cases = 0;
    }
  }
  return out;
}

// Example: CREATE TABLE t (done BOOLEAN, day DATE) becomes CREATE TABLE t (done vk_boolean, day
// vk_date), since BOOLEAN follows the name DONE and DATE follows DAY.
std::string column_types(const Tokens& tokens) {
  std::string out;
  std::vector<std::string> words;  // the statement's words so far, upper case
  for (const Token& t : tokens) {
    if (t.kind != Token::Word) {
      out += t.text;
      // Punctuation between a name and a word means the word is no type.
      if (t.kind == Token::Other || t.kind == Token::String || t.kind == Token::Number) words.push_back("");
      // A quoted name counts as a name: "done" BOOLEAN becomes a domain too.
      if (t.kind == Token::Quoted) words.push_back("\"");
      continue;
    }
    std::string word = upper(t.text);
    bool ddl = words.size() >= 2 && (words[0] == "CREATE" || words[0] == "ALTER") && words[1] == "TABLE";
    const char* domain = domain_for(word);
    // After "(" or "," the entry is empty, so the first word of a column definition is never
    // replaced.
    bool type_position = !words.empty() && !words.back().empty() && !names_follow(words.back());
    if (domain && ddl && type_position)
      out += domain;
    else
      out += t.text;
    words.push_back(word);
  }
  return out;
}

// One statement of a trigger body for PL/pgSQL: a SELECT that raises becomes RAISE,
// another SELECT runs with PERFORM; the rest is plain SQL there too.
std::string body_statement(const Tokens& st) {
  // Indices of the meaningful tokens, so the pattern tests skip spaces and comments.
  std::vector<size_t> words;
  for (size_t i = 0; i < st.size(); ++i)
    if (st[i].kind != Token::Space && st[i].kind != Token::Comment) words.push_back(i);
  // Statements other than SELECT are valid PL/pgSQL as written.
  if (words.empty() || !is_word(st[words[0]], "SELECT")) return join(st, 0, st.size());
  // SELECT RAISE(ABORT, 'text') [WHERE condition];
  if (words.size() >= 7 && is_word(st[words[1]], "RAISE") && st[words[2]].text == "(" && st[words[4]].text == "," &&
      st[words[5]].kind == Token::String && st[words[6]].text == ")") {
    // Example: SELECT RAISE(ABORT, 'x') WHERE NEW.n < 0; becomes IF (NEW.n < 0) THEN RAISE
    // EXCEPTION USING ERRCODE = 'P0001', MESSAGE = 'x'; END IF;. Any single token is accepted in
    // the ABORT position.
    std::string lead = join(st, 0, words[0]);
    std::string raise = "RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = " + std::string(st[words[5]].text) + ";";
    size_t where = 7;
    if (words.size() > where && is_word(st[words[where]], "WHERE")) {
      // The closing ";" is left out of the condition; the IF supplies its own.
      size_t end = st.back().text == ";" ? st.size() - 1 : st.size();
      return lead + "IF (" + join(st, words[where] + 1, end) + ") THEN " + raise + " END IF;";
    }
    return lead + raise;
  }
  // PL/pgSQL rejects a SELECT whose result goes nowhere; PERFORM runs it and discards the rows.
  return join(st, 0, words[0]) + "PERFORM" + join(st, words[0] + 1, st.size());
}

// CREATE TRIGGER name timing event ON table [FOR EACH ROW] [WHEN cond] BEGIN … END;
// becomes a PL/pgSQL function and a row trigger that calls it.
std::string trigger(const Tokens& st) {
  std::vector<size_t> words;
  for (size_t i = 0; i < st.size(); ++i)
    if (st[i].kind != Token::Space && st[i].kind != Token::Comment) words.push_back(i);
  // Walks to the TRIGGER word, then steps onto the trigger's name.
  size_t k = 1;
  while (k < words.size() && !is_word(st[words[k]], "TRIGGER")) ++k;
  ++k;
  if (k + 2 < words.size() && is_word(st[words[k]], "IF")) k += 3;  // IF NOT EXISTS
  // With no name the statement is passed on unchanged.
  if (k >= words.size()) return join(st, 0, st.size());
  std::string name(st[words[k]].text);
  size_t header_from = words[k] + 1, begin = 0, when = 0, for_each = 0, end = 0;
  for (size_t w = k + 1; w < words.size(); ++w) {
    const Token& t = st[words[w]];
    // BEGIN, WHEN and FOR are taken from before the first BEGIN only.
    if (!begin && is_word(t, "BEGIN"))
      begin = words[w];
    else if (!begin && !when && is_word(t, "WHEN"))
      when = words[w];
    else if (!begin && !for_each && is_word(t, "FOR"))
      for_each = words[w];
    // Holds the last END, which closes the body.
    if (is_word(t, "END")) end = words[w];
  }
  if (!begin || !end) return join(st, 0, st.size());
  // Example: CREATE TRIGGER t_a AFTER UPDATE ON t WHEN NEW.x <> OLD.x BEGIN … END; has header "
  // AFTER UPDATE ON t " and condition "NEW.x <> OLD.x ". A FOR EACH ROW in the source is dropped,
  // as one is always appended.
  size_t header_to = for_each ? for_each : when ? when : begin;
  std::string header = join(st, header_from, header_to);
  // PostgreSQL allows no subquery in a trigger's WHEN: the function tests it instead.
  std::string condition = when ? join(st, when + 1, begin) : "";
  std::string body;
  Tokens current;
  // The body is split at each ";" so body_statement sees one statement at a time.
  for (size_t i = begin + 1; i < end; ++i) {
    current.push_back(st[i]);
    if (st[i].kind == Token::Other && st[i].text == ";") {
      body += body_statement(current);
      current.clear();
    }
  }
  // Tokens after the last ";", such as whitespace, are kept.
  body += join(current, 0, current.size());
  std::string function = quote_ident(name + "_fn");
  // The WHEN condition wraps the whole body, since the function tests it.
  if (!condition.empty()) body = "\nIF (" + condition + ") THEN" + body + "\nEND IF;";
  // The function returns OLD for DELETE and NEW otherwise, so a BEFORE row trigger lets the row
  // change go ahead.
  return join(st, 0, words[0]) + "CREATE OR REPLACE FUNCTION " + function +
         "() RETURNS trigger LANGUAGE plpgsql AS $velkor$\nBEGIN" + body +
         "\n  IF TG_OP = 'DELETE' THEN RETURN OLD; END IF;\n  RETURN NEW;\nEND $velkor$;\nCREATE OR REPLACE TRIGGER " +
         quote_ident(name) + " " + header + " FOR EACH ROW EXECUTE FUNCTION " + function + "();";
}

// SQLite's null-safe comparisons `a IS b` and `a IS NOT b` are IS [NOT] DISTINCT FROM
// in PostgreSQL, unless b is NULL, TRUE, FALSE or UNKNOWN.
void null_safe_comparisons(Tokens& tokens) {
  // Index of the next token that is neither space nor comment, or tokens.size().
  auto next = [&](size_t i) {
    for (++i; i < tokens.size(); ++i)
      if (tokens[i].kind != Token::Space && tokens[i].kind != Token::Comment) return i;
    return tokens.size();
  };
  auto keeps = [&](size_t i) {
    if (i >= tokens.size() || tokens[i].kind != Token::Word) return false;
    std::string w = upper(tokens[i].text);
    // DISTINCT is kept so an existing IS [NOT] DISTINCT FROM is left alone.
    return w == "NULL" || w == "TRUE" || w == "FALSE" || w == "UNKNOWN" || w == "DISTINCT";
  };
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (!is_word(tokens[i], "IS")) continue;
    size_t n = next(i);
    if (n < tokens.size() && is_word(tokens[n], "NOT")) {
      if (keeps(next(n))) continue;
      // The NOT token is blanked: x IS NOT ?1 becomes x IS DISTINCT FROM  ?1.
      tokens[i].text = "IS DISTINCT FROM";
      tokens[n].text = "";
    } else if (n < tokens.size() && !keeps(n)) {
      // x IS ?1 becomes x IS NOT DISTINCT FROM ?1; x IS NULL is left alone.
      tokens[i].text = "IS NOT DISTINCT FROM";
    }
  }
}

// `x GLOB 'pattern'` (SQLite's case-sensitive wildcard match) as an anchored regular
// expression: * → .*, ? → ., [...] stays a class (^ negates in both).
std::string glob_regex(std::string_view literal) {
  // The literal comes with its quotes, which are stripped here and added back around ^…$.
  std::string_view p = literal.substr(1, literal.size() - 2);
  std::string re = "'^";
  bool in_class = false;
  for (char c : p) {
    if (in_class) {
      re += c;
      if (c == ']') in_class = false;
    } else if (c == '[') {
      re += c;
      in_class = true;
    } else if (c == '*') {
      re += ".*";
    } else if (c == '?') {
      re += '.';
    } else if (std::string_view(".+()|{}^$\\").find(c) != std::string_view::npos) {
      re += '\\';
      re += c;
    } else {
      re += c;
    }
  }
  return re + "$'";
}

// SQLite's scalar max(a, b) and min(a, b) (two or more arguments) are greatest and least.
void scalar_extremes(Tokens& tokens) {
  // max(a, b) becomes greatest(a, b); the aggregate max(price) has no top-level comma and stays.
  for (size_t i = 0; i < tokens.size(); ++i) {
    bool is_max = is_word(tokens[i], "MAX");
    if (!is_max && !is_word(tokens[i], "MIN")) continue;
    size_t j = i + 1;
    while (j < tokens.size() && tokens[j].kind == Token::Space) ++j;
    if (j >= tokens.size() || tokens[j].text != "(") continue;
    int depth = 0;
    bool several = false;
    // Depth counting keeps commas of nested calls such as max(coalesce(a, b)) from counting.
    for (size_t k = j; k < tokens.size(); ++k) {
      if (tokens[k].kind != Token::Other) continue;
      if (tokens[k].text == "(")
        ++depth;
      else if (tokens[k].text == ")" && --depth == 0)
        break;
      else if (tokens[k].text == "," && depth == 1)
        several = true;
    }
    if (several) tokens[i].text = is_max ? "greatest" : "least";
  }
}

// Tokens hold string_views, so each new regex is stored in `owned`; a deque keeps earlier strings
// in place when more are added.
void globs(Tokens& tokens, std::deque<std::string>& owned) {
  auto next = [&](size_t i) {
    for (++i; i < tokens.size(); ++i)
      if (tokens[i].kind != Token::Space && tokens[i].kind != Token::Comment) return i;
    return tokens.size();
  };
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (!is_word(tokens[i], "GLOB")) continue;
    size_t n = next(i);
    // Only a single-quoted literal is rewritten; GLOB against a column or parameter stays as
    // written.
    if (n >= tokens.size() || tokens[n].kind != Token::String || tokens[n].text.front() != '\'') continue;
    owned.push_back(glob_regex(tokens[n].text));
    tokens[n].text = owned.back();
    tokens[i].text = "~";
    // NOT GLOB → !~
    for (size_t j = i; j-- > 0;) {
      if (tokens[j].kind == Token::Space || tokens[j].kind == Token::Comment) continue;
      if (is_word(tokens[j], "NOT")) {
        tokens[j].text = "";
        tokens[i].text = "!~";
      }
      break;
    }
  }
}

}  // namespace

std::string rewrite_migration(std::string_view sql) {
  std::string out;
  out.reserve(sql.size() + 256);
  // The passes below change token texts only, never kinds, so splitting into statements afterwards
  // still works.
  Tokens tokens = tokenize(sql);
  null_safe_comparisons(tokens);
  // Must outlive every use of tokens, since rewritten GLOB patterns point into it.
  std::deque<std::string> owned;
  globs(tokens, owned);
  scalar_extremes(tokens);
  for (const Tokens& st : statements(tokens)) {
    std::vector<std::string> head;
    for (const Token& t : st)
      if (t.kind == Token::Word && head.size() < 3) head.push_back(upper(t.text));
    bool is_trigger =
        head.size() >= 2 && head[0] == "CREATE" && (head[1] == "TRIGGER" || (head.size() == 3 && head[2] == "TRIGGER"));
    // Trigger statements become a function plus trigger; all other statements only get their
    // column types changed.
    out += is_trigger ? trigger(st) : column_types(st);
  }
  return out;
}

std::string_view postgres_bootstrap_sql() {
  // Every statement can run again: DO blocks swallow duplicate_object, the rest use IF NOT EXISTS
  // or OR REPLACE. velkor_publish_change splits its JSON into 1800-character pieces: 4000
  // characters give (4000 + 1799) / 1800 = 3 parts, and an empty body still sends one.
  return R"sql(
DO $$ BEGIN CREATE DOMAIN vk_boolean AS integer; EXCEPTION WHEN duplicate_object THEN NULL; END $$;
DO $$ BEGIN CREATE DOMAIN vk_json AS text; EXCEPTION WHEN duplicate_object THEN NULL; END $$;
DO $$ BEGIN CREATE DOMAIN vk_uuid AS text; EXCEPTION WHEN duplicate_object THEN NULL; END $$;
DO $$ BEGIN CREATE DOMAIN vk_timestamptz AS text; EXCEPTION WHEN duplicate_object THEN NULL; END $$;
DO $$ BEGIN CREATE DOMAIN vk_date AS text; EXCEPTION WHEN duplicate_object THEN NULL; END $$;
CREATE COLLATION IF NOT EXISTS velkor_de (provider = icu, locale = 'de-DE');
-- Case folding for ilike that does not depend on the database's locale.
CREATE OR REPLACE FUNCTION velkor_fold(t text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE
  AS $$ SELECT replace(replace(lower(t COLLATE velkor_de), 'ß', 'ss'), 'ẞ', 'ss') $$;
-- Lower case without diacritics, for the full-text search (Jörg is found as jorg).
CREATE OR REPLACE FUNCTION velkor_unaccent(t text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE
  AS $$ SELECT translate(lower(t COLLATE velkor_de), 'àáâãäåāçćčèéêëēėęìíîïīñńòóôõöøōùúûüūýÿžźżšśłđ', 'aaaaaaaccceeeeeeeiiiiinnooooooouuuuuyyzzzssld') $$;
CREATE OR REPLACE FUNCTION velkor_json_contains(hay text, needle text) RETURNS boolean LANGUAGE sql IMMUTABLE
  PARALLEL SAFE AS $$ SELECT hay::jsonb @> needle::jsonb $$;
-- The server's day (db/today.h): every transaction of the server sets velkor.today;
-- other programs' sessions get the database's own day.
CREATE OR REPLACE FUNCTION vk_today() RETURNS text LANGUAGE sql STABLE
  AS $$ SELECT coalesce(nullif(current_setting('velkor.today', true), ''), to_char(localtimestamp, 'YYYY-MM-DD')) $$;
-- SQLite's functions that migrations use in views, defaults and triggers.
CREATE OR REPLACE FUNCTION date(day text, modifier text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE
  AS $$ SELECT to_char(day::date + modifier::interval, 'YYYY-MM-DD') $$;
-- json_extract(doc, '$.a.b') for object paths: the value as text, null when absent.
CREATE OR REPLACE FUNCTION json_extract(doc text, path text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE
  AS $$ SELECT doc::jsonb #>> string_to_array(substr(path, 3), '.') $$;
CREATE OR REPLACE FUNCTION randomblob(n integer) RETURNS bytea LANGUAGE sql VOLATILE PARALLEL SAFE
  AS $$ SELECT decode(string_agg(lpad(to_hex(floor(random() * 256)::int), 2, '0'), ''), 'hex')
        FROM generate_series(1, n) $$;
CREATE OR REPLACE FUNCTION hex(b bytea) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE
  AS $$ SELECT upper(encode(b, 'hex')) $$;
CREATE SEQUENCE IF NOT EXISTS velkor_change_seq CACHE 100;
-- Committed row changes for every server process: one notification per row,
-- "⟨transaction⟩.⟨sequence⟩ ⟨part⟩ ⟨parts⟩ ⟨JSON piece⟩", split to stay below the
-- notification size limit. The JSON holds table, event and the rows before and after.
CREATE OR REPLACE FUNCTION velkor_publish_change() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
  body text := json_build_object('t', TG_TABLE_NAME, 'e', TG_OP,
    'n', CASE WHEN TG_OP <> 'DELETE' THEN row_to_json(NEW) END,
    'o', CASE WHEN TG_OP <> 'INSERT' THEN row_to_json(OLD) END)::text;
  id text := txid_current()::text || '.' || nextval('velkor_change_seq')::text;
  parts int := greatest(1, (length(body) + 1799) / 1800);
BEGIN
  FOR i IN 1..parts LOOP
    PERFORM pg_notify('velkor_changes', id || ' ' || i || ' ' || parts || ' ' || substr(body, (i - 1) * 1800 + 1, 1800));
  END LOOP;
  RETURN NULL;
END $$;
)sql";
}

}  // namespace velkor::db
