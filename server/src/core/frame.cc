/*
 * Provides the procedures behind the page frame: visible modules per area, the user's theme,
 * full-text search in an area and the caller's rights per module. register_frame_procedures
 * registers them with their parameter names and whether they write. search splits the query into
 * words that cannot carry an index operator, builds a prefix match for SQLite or a tsquery for
 * PostgreSQL, and filters the hits by module rights.
 */
#include "core/frame.h"

#include <cctype>

#include "common/json_reader.h"
#include "common/timestamps.h"
#include "platform/db/values.h"
#include "platform/kit/args.h"
#include "platform/kit/caller.h"
#include "platform/kit/modules.h"

namespace velkor::core {
namespace {

// Hits returned at most; the query reads up to 300 rows because rights drop some of them.
constexpr size_t kMaxHits = 30;
constexpr size_t kMaxThemeBytes = 8 * 1024;

using db::text_of;
using kit::area_param;

Result<Json> set_workspace_modules(rpc::CallContext& ctx, const Json& args) {
  auto area = area_param(args);
  if (!area) return area.error();
  auto patch = args.find("p_patch");
  // The patch must name at least one module. Every key must be 1 to 40 characters long with a
  // boolean value, and all of this is checked before any right or row is read.
  if (patch == args.end() || !patch->is_object() || patch->empty())
    return make_error("22023", "p_patch muss ein Objekt aus Ansicht und an/aus sein.");
  for (const auto& [key, value] : patch->items()) {
    if (!value.is_boolean() || key.empty() || key.size() > 40)
      return make_error("22023", "Jedes Modul wird mit true oder false geschaltet.");
  }
  // Changing visible modules needs the edit right on this area's settings module.
  if (!ctx.access.area_permits(*area, "settings", rest::Action::Edit))
    return make_error("42501", "Die sichtbaren Module dieses Bereichs darfst du nicht ändern.");
  auto row = ctx.session.query("SELECT modules FROM workspaces WHERE id = ?1 AND deleted_at IS NULL", {*area});
  if (!row) return row.error();
  if (row->rows.empty()) return make_error("P0001", "Diesen Bereich gibt es nicht.");
  // A null or non-object value starts from an empty object. The patch is merged key by key, so
  // modules it does not name keep their setting: {"a":true,"b":false} patched with {"b":true}
  // gives {"a":true,"b":true}.
  Json modules = db::json_of(row->rows[0][0], Json());
  if (!modules.is_object()) modules = Json::object();
  for (const auto& [key, value] : patch->items()) modules[key] = value;
  auto w = ctx.session.query("UPDATE workspaces SET modules = ?1, updated_at = ?2 WHERE id = ?3",
                             {modules.dump(), iso_timestamp(ctx.clock.now()), *area});
  if (!w) return w.error();
  return modules;
}

Result<Json> set_theme(rpc::CallContext& ctx, const Json& args) {
  const auto& caller = ctx.access.caller();
  if (caller.user_id.empty()) return make_error("42501", "Bitte zuerst anmelden.");
  auto theme = args.find("p_theme");
  if (theme == args.end() || !theme->is_object()) return make_error("22023", "p_theme muss ein Objekt sein.");
  // Size is measured on the serialised JSON, the same text that is stored, so the 8 KiB limit
  // counts bytes, not characters.
  std::string text = theme->dump();
  if (text.size() > kMaxThemeBytes) return make_error("22023", "Die Darstellung ist zu groß zum Speichern.");
  auto w = ctx.session.query("UPDATE profiles SET theme = ?1, updated_at = ?2 WHERE id = ?3",
                             {text, iso_timestamp(ctx.clock.now()), caller.user_id});
  if (!w) return w.error();
  return *theme;
}

Result<Json> search(rpc::CallContext& ctx, const Json& args) {
  if (auto st = kit::require_signed_in(ctx.access); !st) return st.error();
  auto area = area_param(args);
  if (!area) return area.error();
  auto q = args.find("p_query");
  if (q == args.end() || !q->is_string()) return make_error("22023", "p_query muss ein Text sein.");
  // The area-wide view check uses an empty module name; rights for each module are checked per hit
  // further down.
  if (!ctx.access.area_permits(*area, "", rest::Action::View))
    return make_error("42501", "In diesem Bereich darfst du nicht suchen.");
  std::string match = search_match_query(q->get_ref<const std::string&>());
  Json hits = Json::array();
  // A query without letters or digits, such as "--", yields no words, and an empty list returns
  // without touching the database.
  if (match.empty()) return hits;

  // Entries from other areas of the same company also match. company_id stays null when the area
  // has no text company or no row, and that switches the company branch off through the IS NOT
  // NULL test.
  auto company = ctx.session.query("SELECT unternehmen_id FROM workspaces WHERE id = ?1", {*area});
  if (!company) return company.error();
  db::Value company_id = nullptr;
  if (!company->rows.empty() && std::holds_alternative<std::string>(company->rows[0][0]))
    company_id = company->rows[0][0];

  // Ranked by relevance (title weighs most); rights are applied per module below, so
  // read a few more than are shown.
  std::string sql;
  if (ctx.session.dialect().name() == "sqlite") {
    sql =
        "SELECT e.entity_type, e.entity_id, e.title, e.subtitle, e.workspace_id, e.module"
        " FROM search_fts f JOIN search_entries e ON e.rowid = f.rowid"
        " WHERE search_fts MATCH ?1 AND (e.workspace_id = ?2 OR (?3 IS NOT NULL AND e.unternehmen_id = ?3))"
        " ORDER BY bm25(search_fts, 10.0, 3.0, 1.0), e.title LIMIT 300";
  } else {
    sql =
        "SELECT e.entity_type, e.entity_id, e.title, e.subtitle, e.workspace_id, e.module"
        " FROM search_entries e, to_tsquery('simple', velkor_unaccent($1)) query"
        " WHERE to_tsvector('simple', velkor_unaccent(coalesce(e.title, '') || ' ' || coalesce(e.subtitle, '') || ' ' "
        "||"
        " coalesce(e.body, ''))) @@ query AND (e.workspace_id = $2 OR ($3::text IS NOT NULL AND e.unternehmen_id = $3))"
        " ORDER BY ts_rank(setweight(to_tsvector('simple', velkor_unaccent(coalesce(e.title, ''))), 'A') ||"
        " setweight(to_tsvector('simple', velkor_unaccent(coalesce(e.subtitle, '') || ' ' || coalesce(e.body, ''))), "
        "'C'),"
        " query) DESC,"
        " e.title LIMIT 300";
    // PostgreSQL needs tsquery syntax, so match is rebuilt from the same words: "Rech 2" becomes
    // Rech:* & 2:*.
    match = search_tsquery(q->get_ref<const std::string&>());
  }
  auto rows = ctx.session.query(sql, {match, *area, company_id});
  if (!rows) return rows.error();
  for (const auto& r : rows->rows) {
    // Each hit is kept only if its module allows viewing, and the loop stops after 30 accepted
    // hits.
    if (!ctx.access.area_permits(*area, text_of(r[5]), rest::Action::View)) continue;
    Json hit = {{"entity_type", text_of(r[0])}, {"entity_id", text_of(r[1])}};
    hit["title"] = std::holds_alternative<std::string>(r[2]) ? Json(text_of(r[2])) : Json();
    hit["subtitle"] = std::holds_alternative<std::string>(r[3]) ? Json(text_of(r[3])) : Json();
    hit["workspace_id"] = std::holds_alternative<std::string>(r[4]) ? Json(text_of(r[4])) : Json();
    hits.push_back(std::move(hit));
    if (hits.size() == kMaxHits) break;
  }
  return hits;
}

}  // namespace

// Splits text into runs of ASCII letters and digits plus any bytes of 0x80 and above, so
// "Müller-Str. 5" gives Müller, Str and 5.
std::vector<std::string> search_words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  auto flush = [&] {
    if (!word.empty()) words.push_back(std::move(word));
    word.clear();
  };
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    // Letters and digits of any script (bytes ≥ 0x80 belong to multi-byte letters) make
    // words; everything else separates them, so no operator of the index's query
    // language can come from the text.
    if (u >= 0x80 || std::isalnum(u))
      word.push_back(c);
    else
      flush();
  }
  flush();
  return words;
}

std::string search_match_query(std::string_view text) {
  std::string out;
  for (const auto& w : search_words(text)) {
    if (!out.empty()) out += ' ';
    // Each word becomes a quoted phrase with a prefix star: "Rech Mül" gives "Rech"* "Mül"*.
    // Quoting keeps words such as OR or NOT from acting as operators of the index's query
    // language.
    out += '"' + w + "\"*";
  }
  return out;
}

std::string search_tsquery(std::string_view text) {
  std::string out;
  for (const auto& w : search_words(text)) {
    if (!out.empty()) out += " & ";
    out += w + ":*";
  }
  return out;
}

// What the caller may do in an area, per module: {"invoices": ["view", "create", …]}.
// The page hides what would be refused; the server still decides every write.
Result<Json> meine_rechte(rpc::CallContext& ctx, const Json& args) {
  if (auto st = kit::require_signed_in(ctx.access); !st) return st.error();
  auto area = kit::area_param(args);
  if (!area) return area.error();
  using rest::Action;
  static const std::pair<Action, const char*> kActions[] = {{Action::View, "view"},
                                                            {Action::Create, "create"},
                                                            {Action::Edit, "edit"},
                                                            {Action::Delete, "delete"},
                                                            {Action::Finalize, "finalize"}};
  Json out = Json::object();
  // Every registered module appears in the answer, with an empty array when none of the five
  // actions is permitted.
  for (const kit::Module& m : kit::modules()) {
    Json granted = Json::array();
    for (const auto& [action, name] : kActions)
      if (ctx.access.area_permits(*area, m.key, action)) granted.push_back(name);
    out[m.key] = std::move(granted);
  }
  return out;
}

// Only set_workspace_modules and set_theme are registered as writing; the two reading procedures
// are marked writes = false.
void register_frame_procedures(rpc::Registry& registry) {
  registry.add_procedure(rpc::Procedure{.name = "meine_rechte",
                                        .params = {"p_workspace_id"},
                                        .optional_params = {},
                                        .writes = false,
                                        .fn = meine_rechte});
  registry.add_procedure(rpc::Procedure{.name = "set_workspace_modules",
                                        .params = {"p_workspace_id", "p_patch"},
                                        .optional_params = {},
                                        .writes = true,
                                        .fn = set_workspace_modules});
  registry.add_procedure(rpc::Procedure{
      .name = "set_theme", .params = {"p_theme"}, .optional_params = {}, .writes = true, .fn = set_theme});
  registry.add_procedure(rpc::Procedure{
      .name = "search", .params = {"p_workspace_id", "p_query"}, .optional_params = {}, .writes = false, .fn = search});
}

}  // namespace velkor::core
