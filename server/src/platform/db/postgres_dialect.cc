#include "platform/db/postgres_dialect.h"

#include <array>
#include <cctype>
#include <vector>

namespace velkor::db {
namespace {

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

class PostgresDialect final : public Dialect {
 public:
  std::string name() const override { return "postgres"; }
  std::string placeholder(size_t n) const override { return "$" + std::to_string(n); }
  std::string ilike(std::string_view expr, std::string_view pattern) const override {
    return "velkor_fold(" + std::string(expr) + ") LIKE velkor_fold(" + std::string(pattern) + ") ESCAPE '\\'";
  }
  std::string json_object(const std::vector<std::pair<std::string, std::string>>& members) const override {
    // A function takes at most 100 arguments: larger objects are joined as jsonb.
    std::string out;
    for (size_t start = 0; start < members.size() || start == 0; start += 50) {
      std::string part = "json_build_object(";
      for (size_t i = start; i < members.size() && i < start + 50; ++i) {
        if (i > start) part += ", ";
        part += "(" + members[i].first + ")::text, " + members[i].second;
      }
      part += ")";
      out = out.empty() ? part : "(" + out + "::jsonb || " + part + "::jsonb)::json";
      if (members.empty()) break;
    }
    return out;
  }
  std::string json_array_agg(std::string_view expr, std::string_view) const override {
    return "coalesce(json_agg(" + std::string(expr) + "), '[]'::json)";
  }
  std::string json_empty_array() const override { return "'[]'::json"; }
  std::string json_array_of(std::string_view expr) const override {
    return "json_build_array(" + std::string(expr) + ")";
  }
  std::string json_value(std::string_view expr) const override { return "(" + std::string(expr) + ")::json"; }
  std::string json_bool(std::string_view expr) const override {
    std::string e(expr);
    return "CASE WHEN " + e + " IS NULL THEN NULL WHEN (" + e +
           ")::text IN ('0', 'f', 'false') THEN 'false'::json ELSE 'true'::json END";
  }
  std::string json_get(std::string_view expr, std::string_view key, bool as_text) const override {
    return "((" + std::string(expr) + ")::jsonb" + (as_text ? " ->> " : " -> ") + "(" + std::string(key) + ")::text)";
  }
  std::string in_json_array(std::string_view expr, std::string_view placeholder) const override {
    std::string e(expr);
    std::string items = "jsonb_array_elements_text((" + std::string(placeholder) + ")::jsonb)";
    // Row locators as a list that a tid scan can use.
    if (e.size() >= 4 && e.compare(e.size() - 4, 4, "ctid") == 0)
      return e + " = ANY (ARRAY(SELECT x::tid FROM " + items + " AS x))";
    return "(" + e + ")::text IN (SELECT " + items + ")";
  }
  std::string json_contains(std::string_view hay, std::string_view needle) const override {
    return "((" + std::string(hay) + ")::jsonb @> (" + std::string(needle) + ")::jsonb)";
  }
  std::string json_overlaps(std::string_view a, std::string_view b) const override {
    return "EXISTS (SELECT 1 FROM jsonb_array_elements((" + std::string(a) + ")::jsonb) x JOIN jsonb_array_elements((" +
           std::string(b) + ")::jsonb) y ON x = y)";
  }
  std::string truth(std::string_view expr, bool value) const override {
    return "((" + std::string(expr) + ")::text " + (value ? "NOT IN" : "IN") + " ('0', 'f', 'false')) IS TRUE";
  }
  std::string literal(bool value) const override { return value ? "TRUE" : "FALSE"; }
  std::string for_update() const override { return " FOR UPDATE"; }
  std::string migration_lock_sql() const override { return "SELECT pg_advisory_xact_lock(7462011)"; }
  std::string text_collation() const override { return " COLLATE velkor_de"; }
  std::string row_locator() const override { return "ctid"; }
  std::string no_limit() const override { return "ALL"; }
  std::string object_kind_sql() const override {
    return "SELECT CASE c.relkind WHEN 'v' THEN 'view' WHEN 'm' THEN 'view' ELSE 'table' END FROM pg_class c"
           " WHERE c.relname = $1 AND c.relnamespace = current_schema()::regnamespace AND c.relkind IN ('r', 'p', 'v', 'm')";
  }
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
  std::string_view text;
};

std::vector<Token> tokenize(std::string_view s) {
  std::vector<Token> out;
  size_t i = 0;
  auto is_word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || (c & 0x80); };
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
      auto end = s.find("*/", i + 2);
      i = end == std::string_view::npos ? s.size() : end + 2;
      kind = Token::Comment;
    } else if (c == '\'' || c == '"') {
      ++i;
      while (i < s.size()) {
        if (s[i] == c) {
          if (i + 1 < s.size() && s[i + 1] == c) {
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        ++i;
      }
      kind = c == '\'' ? Token::String : Token::Quoted;
    } else if (c == '$' && i + 1 < s.size() && (s[i + 1] == '$' || std::isalpha(static_cast<unsigned char>(s[i + 1])))) {
      // Dollar quoting: $tag$ … $tag$ (only in files written for PostgreSQL).
      auto close = s.find('$', i + 1);
      std::string_view tag = close == std::string_view::npos ? s.substr(i) : s.substr(i, close - i + 1);
      bool valid = close != std::string_view::npos;
      for (char t : tag.substr(1, tag.size() > 1 ? tag.size() - 2 : 0))
        if (!std::isalnum(static_cast<unsigned char>(t)) && t != '_') valid = false;
      if (valid) {
        auto end = s.find(tag, i + tag.size());
        i = end == std::string_view::npos ? s.size() : end + tag.size();
        kind = Token::String;
      } else {
        ++i;
      }
    } else if (c == '?' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1]))) {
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
  static const std::array<const char*, 24> kWords = {
      "TABLE", "EXISTS", "COLUMN", "TO",    "AS",   "ADD",    "DROP",  "CONSTRAINT",
      "REFERENCES", "ON", "IF",    "ALTER", "RENAME", "INDEX", "KEY",  "UNIQUE",
      "CHECK", "PRIMARY", "FOREIGN", "DEFAULT", "NULL", "NOT",  "AND",  "OR"};
  for (const char* w : kWords)
    if (word == w) return true;
  return false;
}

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
  static const PostgresDialect d;
  return d;
}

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

std::string rewrite_migration(std::string_view sql) {
  std::string out;
  out.reserve(sql.size() + 256);
  std::vector<std::string> words;  // the statement's words so far, upper case
  for (const Token& t : tokenize(sql)) {
    if (t.kind != Token::Word) {
      out += t.text;
      if (t.kind == Token::Other && t.text == ";") {
        words.clear();
        continue;
      }
      // Punctuation between a name and a word means the word is no type.
      if (t.kind == Token::Other || t.kind == Token::String || t.kind == Token::Number) words.push_back("");
      if (t.kind == Token::Quoted) words.push_back("\"");
      continue;
    }
    std::string word = upper(t.text);
    bool ddl = words.size() >= 2 && (words[0] == "CREATE" || words[0] == "ALTER") && words[1] == "TABLE";
    const char* domain = domain_for(word);
    bool type_position = !words.empty() && !words.back().empty() && !names_follow(words.back());
    if (domain && ddl && type_position) out += domain;
    else out += t.text;
    words.push_back(word);
  }
  return out;
}

std::string_view postgres_bootstrap_sql() {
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
CREATE OR REPLACE FUNCTION velkor_json_contains(hay text, needle text) RETURNS boolean LANGUAGE sql IMMUTABLE
  PARALLEL SAFE AS $$ SELECT hay::jsonb @> needle::jsonb $$;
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
