#include "core/preferences.h"

#include "common/json_reader.h"
#include "common/timestamps.h"

namespace velkor::core {

Result<Json> set_ui_pref(rpc::CallContext& ctx, const Json& args) {
  const auto& caller = ctx.access.caller();
  if (caller.user_id.empty()) return make_error("42501", "Bitte zuerst anmelden.");
  auto patch = args.find("p_patch");
  if (patch == args.end() || !patch->is_object()) return make_error("22023", "p_patch muss ein Objekt sein.");
  auto row = ctx.session.query("SELECT ui_prefs FROM profiles WHERE id = ?1", {caller.user_id});
  if (!row) return row.error();
  Json prefs = Json::object();
  if (!row->rows.empty())
    if (auto* text = std::get_if<std::string>(&row->rows[0][0])) prefs = read_json_or_discarded(*text);
  if (!prefs.is_object()) prefs = Json::object();
  prefs.merge_patch(*patch);
  std::string now = iso_timestamp(ctx.clock.now());
  auto w = ctx.session.query(
      "INSERT INTO profiles (id, ui_prefs, created_at, updated_at) VALUES (?1, ?2, ?3, ?3)"
      " ON CONFLICT (id) DO UPDATE SET ui_prefs = excluded.ui_prefs, updated_at = excluded.updated_at",
      {caller.user_id, prefs.dump(), now});
  if (!w) return w.error();
  return prefs;
}

}  // namespace velkor::core
