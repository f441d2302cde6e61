/*
 * Applies a proposed profile to an existing area through the procedure bereich_profil_anwenden. It
 * first checks sign-in, the right to edit the area's settings, the variant and the profile against
 * profile_schema. It then runs five steps in a fixed order on the caller's session, each writing
 * in its own savepoint. Every step reports into a shared Outcome, so the answer lists what was
 * done under "erledigt" and each skipped item with its reason under "uebersprungen"; a failed
 * write does not stop the later steps.
 */
#include "ai/area_profile.h"

#include <cmath>
#include <set>

#include "ai/answer_check.h"
#include "ai/profile_rules.h"
#include "common/crypto.h"
#include "common/json_reader.h"
#include "common/timestamps.h"
#include "platform/db/values.h"
#include "platform/kit/args.h"
#include "platform/kit/caller.h"

namespace velkor::ai {
namespace {

// Collects the results of all steps; each skipped entry is an object with "was" (the item) and
// "grund" (the reason).
struct Outcome {
  Json done = Json::array();
  Json skipped = Json::array();
  void skip(const std::string& what, const std::string& why) { skipped.push_back({{"was", what}, {"grund", why}}); }
};

bool has_table(db::Session& s, const std::string& table) {
  // The dialect supplies the catalogue query; any row back means the table exists, and a failed
  // query counts as missing.
  auto r = s.query(s.dialect().object_kind_sql(), {table});
  return r && !r->rows.empty();
}

// Runs one write in a savepoint: on failure only this write is undone. The savepoint
// statements go unprepared: PostgreSQL prepares nothing in an aborted transaction.
Status in_savepoint(db::Session& s, const std::function<Status()>& work) {
  // The savepoint name is fixed, so calls must not nest; the steps below release each savepoint
  // before they open the next.
  if (auto r = s.execute_script("SAVEPOINT profil_schritt"); !r) return r;
  auto st = work();
  if (!st) {
    // When the work failed, its own error is returned after the rollback, unless the rollback
    // itself fails, in which case that error is returned instead.
    if (auto r = s.execute_script("ROLLBACK TO SAVEPOINT profil_schritt; RELEASE SAVEPOINT profil_schritt"); !r)
      return r;
    return st;
  }
  if (auto r = s.execute_script("RELEASE SAVEPOINT profil_schritt"); !r) return r;
  return ok_status();
}

Status query_ok(db::Session& s, const std::string& sql, const std::vector<db::Value>& params) {
  // The rows of the result are discarded; only success matters, for UPDATE and INSERT statements
  // alike.
  auto r = s.query(sql, params);
  if (!r) return r.error();
  return ok_status();
}

std::string plural(size_t n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

void apply_settings(db::Session& s, const std::string& area, const Json& p, const std::string& now, Outcome& out) {
  // Surrounding whitespace is trimmed, so a profile of only spaces counts as absent.
  std::string profile = p.value("profil", "");
  while (!profile.empty() && std::isspace(static_cast<unsigned char>(profile.back()))) profile.pop_back();
  while (!profile.empty() && std::isspace(static_cast<unsigned char>(profile.front()))) profile.erase(0, 1);
  std::optional<int64_t> rate;
  // The hourly rate arrives in euros and is kept in cents, rounded to nearest: 65.5 becomes 6550.
  // Zero, negative or non-numeric values are ignored.
  if (p.contains("stundensatz_euro") && p["stundensatz_euro"].is_number() && p["stundensatz_euro"].get<double>() > 0)
    rate = std::llround(p["stundensatz_euro"].get<double>() * 100);
  // With neither value given, the step leaves no entry in either done or skipped.
  if (profile.empty() && !rate) return;
  auto st = in_savepoint(s, [&]() -> Status {
    auto row = s.query("SELECT settings FROM workspaces WHERE id = ?1", {area});
    if (!row) return row.error();
    // A missing row or settings that are unreadable or not an object start from an empty object;
    // all other members of existing settings are kept.
    Json settings = row->rows.empty() ? Json::object() : read_json_or_discarded(db::text_of(row->rows[0][0]));
    if (!settings.is_object()) settings = Json::object();
    if (!profile.empty()) settings["profil"] = profile;
    // The rate is stored as a decimal string of cents, not as a number.
    if (rate) settings["stundensatz_cents"] = std::to_string(*rate);
    return query_ok(s, "UPDATE workspaces SET settings = ?2, updated_at = ?3 WHERE id = ?1",
                    {area, settings.dump(), now});
  });
  if (!st) {
    out.skip("Betriebsprofil und Stundensatz", st.error().message);
    return;
  }
  if (!profile.empty()) out.done.push_back("Betriebsprofil geschrieben");
  if (rate) {
    // Formats cents for the message with a comma: 6550 gives "65,50", 6505 gives "65,05", and 6500
    // just "65".
    std::string euros = std::to_string(*rate / 100);
    if (*rate % 100) euros += "," + std::string(*rate % 100 < 10 ? "0" : "") + std::to_string(*rate % 100);
    out.done.push_back("Stundensatz " + euros + " €");
  }
}

void apply_modules(db::Session& s, const std::string& area, const Json& p, const std::string& now, Outcome& out) {
  // This is a set, so a module named twice is written and counted once; non-string entries are
  // ignored.
  std::set<std::string> keys;
  for (const auto& m : p.value("module_aus", Json::array()))
    if (m.is_string()) keys.insert(m.get<std::string>());
  if (keys.empty()) return;
  auto st = in_savepoint(s, [&]() -> Status {
    auto row = s.query("SELECT modules FROM workspaces WHERE id = ?1", {area});
    if (!row) return row.error();
    Json modules = row->rows.empty() ? Json::object() : db::json_of(row->rows[0][0], Json::object());
    if (!modules.is_object()) modules = Json::object();
    // Only the listed modules are switched off; entries for all others stay as they were.
    for (const auto& k : keys) modules[k] = false;
    return query_ok(s, "UPDATE workspaces SET modules = ?2, updated_at = ?3 WHERE id = ?1",
                    {area, modules.dump(), now});
  });
  if (!st) return out.skip("Module ausblenden", st.error().message);
  out.done.push_back(plural(keys.size(), "nicht benötigtes Modul ausgeblendet", "nicht benötigte Module ausgeblendet"));
}

void apply_document_types(db::Session& s, const std::string& area, const Json& p, const std::string& now,
                          Outcome& out) {
  size_t types = 0;
  size_t fields = 0;
  for (const auto& t : p.value("dokumenttypen", Json::array())) {
    std::string label = t.value("label", "");
    // Keys come from the label through derive_key. A key of fewer than two characters, or the key
    // of a built-in kind, skips the type together with its fields.
    std::string key = derive_key(label);
    if (key.size() < 2) {
      out.skip("Dokumenttyp „" + label + "“", "Aus der Bezeichnung entsteht kein brauchbarer Schlüssel.");
      continue;
    }
    if (is_builtin_kind(key)) {
      out.skip("Dokumenttyp „" + label + "“", "Diese Art gibt es schon fest eingebaut (" + key + ").");
      continue;
    }
    std::string pattern = number_pattern_or_fallback(t.value("number_pattern", ""), key);
    // Upserts on (workspace_id, key), so running the profile again updates label, pattern and sort
    // of an existing type. sort is the 1-based position among types accepted so far, so skipped
    // types leave no gap.
    auto st = in_savepoint(s, [&]() -> Status {
      return query_ok(s,
                      "INSERT INTO document_types (id, workspace_id, key, label, number_pattern, sort, created_at) "
                      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT (workspace_id, key) DO UPDATE SET "
                      "label = excluded.label, number_pattern = excluded.number_pattern, sort = excluded.sort, "
                      "updated_at = excluded.created_at",
                      {random_uuid(), area, key, label, pattern, static_cast<int64_t>(types + 1), now});
    });
    if (!st) {
      out.skip("Dokumenttyp „" + label + "“", st.error().message);
      continue;
    }
    // Fields are written only for a type whose own write succeeded.
    ++types;
    // Duplicates are detected by derived key, so when two labels map to the same key only the
    // first is kept.
    std::set<std::string> seen;
    int64_t position = 0;
    for (const auto& f : t.value("felder", Json::array())) {
      std::string flabel = f.value("label", "");
      std::string fkey = derive_key(flabel);
      if (fkey.size() < 2) {
        out.skip("Feld „" + flabel + "“ in „" + label + "“",
                 "Aus der Bezeichnung entsteht kein brauchbarer Schlüssel.");
        continue;
      }
      if (!seen.insert(fkey).second) {
        out.skip("Feld „" + flabel + "“ in „" + label + "“", "Ein Feld mit diesem Schlüssel steht schon darüber.");
        continue;
      }
      static const std::set<std::string> kTypes{"text", "multiline", "number", "date", "select"};
      std::string type = f.value("field_type", "text");
      // Unknown field types fall back to "text", and options are kept only for "select".
      if (!kTypes.contains(type)) type = "text";
      Json options = type == "select" ? f.value("options", Json::array()) : Json::array();
      // The position is counted before the write, so a field whose insert fails still takes its
      // sort number and the next field follows after the gap.
      ++position;
      // Only a literal JSON true in "required" stores 1; any other value stores 0.
      auto fs = in_savepoint(s, [&]() -> Status {
        return query_ok(s,
                        "INSERT INTO document_fields (id, workspace_id, doc_type, key, label, field_type, options, "
                        "required, sort, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10) "
                        "ON CONFLICT (workspace_id, doc_type, key) DO UPDATE SET label = excluded.label, "
                        "field_type = excluded.field_type, options = excluded.options, required = excluded.required, "
                        "sort = excluded.sort, updated_at = excluded.created_at",
                        {random_uuid(), area, key, fkey, flabel, type, options.dump(),
                         int64_t{f.value("required", false) == true ? 1 : 0}, position, now});
      });
      if (!fs) {
        out.skip("Feld „" + flabel + "“ in „" + label + "“", fs.error().message);
        continue;
      }
      ++fields;
    }
  }
  // fields is the total across all types, not per type.
  if (types == 0) return;
  std::string step = plural(types, "eigener Dokumenttyp", "eigene Dokumenttypen");
  if (fields > 0) step += " mit " + std::to_string(fields) + " Feldern";
  out.done.push_back(step + " angelegt");
}

void apply_order_templates(db::Session& s, const std::string& area, const Json& p, const std::string& now,
                           Outcome& out) {
  Json rows = Json::array();
  for (const auto& t : p.value("auftragsvorlagen", Json::array())) {
    std::string name = t.value("name", "");
    Json items = Json::array();
    for (const auto& i : t.value("posten", Json::array())) {
      std::string title = i.value("titel", "");
      // Steps without a title are dropped; a missing category becomes "Allgemein", and the
      // importance goes through necessity.
      if (title.empty()) continue;
      std::string category = i.value("kategorie", "");
      items.push_back({{"category", category.empty() ? "Allgemein" : category},
                       {"title", title},
                       {"necessity", necessity(i.value("wichtigkeit", ""))}});
    }
    if (name.empty() || items.empty()) {
      out.skip("Auftragsvorlage „" + name + "“", "Ohne Namen oder ohne einen Schritt mit Titel.");
      continue;
    }
    rows.push_back({{"name", name}, {"description", t.value("beschreibung", "")}, {"items", items}});
  }
  if (rows.empty()) return;
  // The table is checked only after the templates are built, so when it is missing each valid
  // template is listed as skipped by name.
  if (!has_table(s, "order_templates")) {
    for (const auto& r : rows)
      out.skip("Auftragsvorlage „" + r["name"].get<std::string>() + "“",
               "Die Tabelle der Auftragsvorlagen fehlt auf diesem Server noch (Migration der Aufträge).");
    return;
  }
  // All templates share one savepoint: a single failed insert undoes all of them, and each is
  // listed as skipped with that error.
  auto st = in_savepoint(s, [&]() -> Status {
    for (const auto& r : rows) {
      std::string description = r["description"].get<std::string>();
      // An empty description is stored as NULL.
      if (auto w =
              query_ok(s,
                       "INSERT INTO order_templates (id, workspace_id, name, description, items, created_at) "
                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                       {random_uuid(), area, r["name"].get<std::string>(),
                        description.empty() ? db::Value(nullptr) : db::Value(description), r["items"].dump(), now});
          !w)
        return w;
    }
    return ok_status();
  });
  if (!st) {
    for (const auto& r : rows) out.skip("Auftragsvorlage „" + r["name"].get<std::string>() + "“", st.error().message);
    return;
  }
  out.done.push_back(plural(rows.size(), "Auftragsvorlage", "Auftragsvorlagen") + " für diesen Betrieb erstellt");
}

// Dunning levels are company-wide: only the company variant sets the friendly tone, a
// new area of an existing company keeps the texts the company chose.
void apply_dunning_tone(db::Session& s, const std::string& area, const Json& p, const std::string& variant,
                        const std::string& now, Outcome& out) {
  // Only the value "freundlich" triggers this step; any other style writes nothing and reports
  // nothing.
  if (p.value("mahnstil", "") != "freundlich") return;
  if (variant != "unternehmen") {
    out.skip("Mahntexte im persönlichen Ton",
             "Mahnstufen gelten für das ganze Unternehmen; ein neuer Bereich ändert sie nicht.");
    return;
  }
  if (!has_table(s, "dunning_levels")) {
    out.skip("Mahntexte im persönlichen Ton",
             "Die Tabelle der Mahnstufen fehlt auf diesem Server noch (Migration des Mahnwesens).");
    return;
  }
  // Subject and body for levels 1 to 3, indexed by level − 1; the {{…}} placeholders are stored as
  // written.
  static const std::array<std::pair<const char*, const char*>, 3> kTexts{{
      {"Kleine Erinnerung: Rechnung {{nummer}}",
       "Hallo,\n\nbestimmt ist es einfach untergegangen: Die Rechnung {{nummer}} vom {{datum}} über {{betrag}} ist "
       "seit "
       "dem {{faellig}} noch offen.\n\nFalls Sie schon überwiesen haben, ist diese Nachricht hinfällig — danke dann "
       "fürs Lesen!\n\nViele Grüße"},
      {"1. Mahnung zu Rechnung {{nummer}}",
       "Hallo,\n\nleider ist die Rechnung {{nummer}} vom {{datum}} über {{betrag}} trotz Erinnerung noch offen.\n\n"
       "Bitte überweisen Sie den Betrag von {{gesamt}} (inkl. {{gebuehr}} Mahngebühr) bis zum {{frist}}.\n\nBei "
       "Fragen melden Sie sich gerne — viele Grüße"},
      {"Letzte Mahnung zu Rechnung {{nummer}}",
       "Hallo,\n\ndie Rechnung {{nummer}} über {{betrag}} ist trotz mehrfacher Erinnerung weiterhin offen.\n\nBitte "
       "begleichen Sie den Gesamtbetrag von {{gesamt}} (inkl. Mahngebühr und Verzugszinsen) bis spätestens "
       "{{frist}}.\n\nDanach müssten wir leider ein gerichtliches Mahnverfahren einleiten — das möchten wir "
       "vermeiden.\n\nViele Grüße"},
  }};
  int64_t changed = 0;
  auto st = in_savepoint(s, [&]() -> Status {
    for (int level = 1; level <= 3; ++level) {
      // Only existing level rows of the area are changed; no row is created.
      auto r = s.query("UPDATE dunning_levels SET subject = ?3, body = ?4 WHERE workspace_id = ?1 AND level = ?2",
                       {area, int64_t{level}, kTexts[level - 1].first, kTexts[level - 1].second});
      if (!r) return r.error();
      changed += r->changes;
    }
    (void)now;
    return ok_status();
  });
  if (!st) return out.skip("Mahntexte im persönlichen Ton", st.error().message);
  // An area with no level rows therefore gets neither a done nor a skipped entry.
  if (changed > 0) out.done.push_back("Mahntexte im persönlichen Ton hinterlegt");
}

Result<Json> bereich_profil_anwenden(rpc::CallContext& ctx, const Json& args) {
  // Errors use PostgreSQL SQLSTATE codes: 42501 for missing rights, 22023 for bad parameters and
  // P0001 for a raised error.
  if (auto st = kit::require_signed_in(ctx.access); !st) return st.error();
  auto area = kit::area_param(args);
  if (!area) return area.error();
  if (!ctx.access.area_permits(*area, "settings", rest::Action::Edit))
    return make_error("42501", "Die Einstellungen dieses Bereichs darfst du nicht ändern.");
  std::string variant = kit::text_arg(args, "p_variante");
  if (variant != "unternehmen" && variant != "bereich")
    return make_error("22023", "p_variante ist „unternehmen“ oder „bereich“.");
  Json profile = args.contains("p_profil") ? args["p_profil"] : Json();
  if (!profile.is_object()) return make_error("22023", "Das Profil fehlt oder ist kein Objekt.");
  // The profile is serialized and run through check_answer, so the same number and schema rules as
  // for a model's answer apply.
  auto checked = check_answer(profile.dump(), profile_schema());
  if (!checked) return make_error("22023", "Das Profil passt nicht zum Schema. " + checked.error().message);
  // Deleted areas count as missing.
  auto exists = ctx.session.query("SELECT 1 FROM workspaces WHERE id = ?1 AND deleted_at IS NULL", {*area});
  if (!exists) return exists.error();
  if (exists->rows.empty()) return make_error("P0001", "Diesen Bereich gibt es nicht.");
  // One timestamp is taken for every write of this call.
  std::string now = iso_timestamp(ctx.clock.now());
  Outcome out;
  // The steps run in this fixed order; each reads the profile on its own, and a failure in one
  // does not stop the next.
  apply_settings(ctx.session, *area, profile, now, out);
  apply_modules(ctx.session, *area, profile, now, out);
  apply_document_types(ctx.session, *area, profile, now, out);
  apply_order_templates(ctx.session, *area, profile, now, out);
  apply_dunning_tone(ctx.session, *area, profile, variant, now, out);
  // When no step did anything, the answer still carries one done entry.
  if (out.done.empty()) out.done.push_back("Grundeinrichtung übernommen");
  return Json{{"erledigt", out.done}, {"uebersprungen", out.skipped}};
}

}  // namespace

void register_area_profile(rpc::Registry& registry) {
  // All three parameters are required, and writes is set because the procedure changes data.
  registry.add_procedure(rpc::Procedure{.name = "bereich_profil_anwenden",
                                        .params = {"p_workspace_id", "p_profil", "p_variante"},
                                        .optional_params = {},
                                        .writes = true,
                                        .fn = bereich_profil_anwenden});
}

}  // namespace velkor::ai
