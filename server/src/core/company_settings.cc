/*
 * Saves one settings request for an area and, optionally, its company: the area's row in
 * `workspaces` and the company's row in `unternehmen`. einstellungen_speichern first looks up the
 * area's company, then checks rights, then checks every value with the per-column checkers and the
 * letterhead identity rule. Only after all of these pass does it build one UPDATE per non-empty
 * patch. A patch's keys become column names, so a key is accepted only when its checker knows it.
 */
#include "core/company_settings.h"

#include <set>

#include "common/timestamps.h"
#include "core/company_identity.h"
#include "platform/rest/access.h"

namespace velkor::core {
namespace {

using rest::Action;

// The machine values of legal_form; any other string is refused as Rechtsform.
const std::set<std::string> kLegalForms = {"sole_proprietor",
                                           "freelancer",
                                           "registered_trader",
                                           "gbr",
                                           "egbr",
                                           "ohg",
                                           "kg",
                                           "ug",
                                           "gmbh",
                                           "gmbh_co_kg",
                                           "ag",
                                           "other"};
const std::set<std::string> kKinds = {"blank", "ecommerce", "agency", "sales"};

// Accepts null (no colour) or exactly "#" plus six hex digits of either case, e.g. "#1a2B3c";
// "#abc" fails on length.
bool is_colour(const Json& v) {
  if (v.is_null()) return true;
  if (!v.is_string()) return false;
  const std::string& s = v.get_ref<const std::string&>();
  if (s.size() != 7 || s[0] != '#') return false;
  return s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
}

bool is_text_or_null(const Json& v, size_t max) {
  return v.is_null() || (v.is_string() && v.get_ref<const std::string&>().size() <= max);
}

// Checks one column's value; answers the German name of what is wrong, or empty.
std::string invalid_company_value(const std::string& key, const Json& v) {
  // An empty answer means valid; any other answer is the field's German label, which the caller
  // puts into "… ist ungültig.". Each key has its own type and range, and a key not listed falls
  // through to the last line as unknown, so it is never written.
  if (key == "name")
    return v.is_string() && !v.get_ref<const std::string&>().empty() && v.get_ref<const std::string&>().size() <= 200
               ? ""
               : "Name des Unternehmens";
  if (key == "branche") return v.is_string() && kKinds.count(v.get<std::string>()) ? "" : "Branche";
  if (key == "accent_color") return is_colour(v) ? "" : "Farbe";
  if (key == "legal_form") return v.is_string() && kLegalForms.count(v.get<std::string>()) ? "" : "Rechtsform";
  if (key == "small_business") return v.is_boolean() ? "" : "Kleinunternehmer";
  if (key == "small_business_note") return is_text_or_null(v, 2000) ? "" : "Hinweistext auf dem Beleg";
  if (key == "taxation") return v == "actual" || v == "accrual" ? "" : "Versteuerung";
  if (key == "gewerbesteuer_hebesatz")
    // A municipality's multiplier is at least 200 % (§ 16 Abs. 4 GewStG); none asks more than 1000 %.
    return v.is_null() || (v.is_number() && v.get<double>() >= 200 && v.get<double>() <= 1000)
               ? ""
               : "Gewerbesteuer-Hebesatz (200 % bis 1000 %)";
  if (key == "oss_aktiv") return v.is_boolean() ? "" : "One-Stop-Shop";
  // Only JSON integers pass: 2001.0 is a float and fails, as do 1899 and 3000.
  if (key == "gruendungsjahr")
    return v.is_null() || (v.is_number_integer() && v.get<int64_t>() >= 1900 && v.get<int64_t>() <= 2999)
               ? ""
               : "Gründungsjahr";
  if (key == "default_payment_days")
    return v.is_number_integer() && v.get<int64_t>() >= 0 && v.get<int64_t>() <= 365 ? "" : "Zahlungsziel (Tage)";
  if (key == "default_payment_terms") return is_text_or_null(v, 2000) ? "" : "Zahlungsbedingungen";
  // The company object is measured by its serialised length, at most 1 MiB.
  if (key == "company") return v.is_object() && v.dump().size() <= 1024 * 1024 ? "" : "Firmendaten";
  if (key == "vedizedaze_aktiv") return v.is_boolean() ? "" : "Firmenordner";
  return "unbekanntes Feld „" + key + "“";
}

// Follows the same pattern for area columns: the badge may be any data:image/ URL, the logo only a
// base64 PNG, both up to 2 MiB of text.
std::string invalid_area_value(const std::string& key, const Json& v) {
  if (key == "name")
    return v.is_string() && !v.get_ref<const std::string&>().empty() && v.get_ref<const std::string&>().size() <= 120
               ? ""
               : "Name des Bereichs";
  if (key == "accent_color") return is_colour(v) ? "" : "Bereichsfarbe";
  if (key == "bereich_badge")
    return v.is_null() || (v.is_string() && v.get_ref<const std::string&>().starts_with("data:image/") &&
                           v.get_ref<const std::string&>().size() <= 2 * 1024 * 1024)
               ? ""
               : "Bereichsbild";
  if (key == "beleg_ebene") return v.is_null() || v == "unternehmen" || v == "bereich" ? "" : "Belegkopf";
  if (key == "beleg_absender")
    return v.is_null() || (v.is_object() && v.dump().size() <= 2 * 1024 * 1024) ? "" : "Abweichende Angaben";
  if (key == "bereich_logo")
    return v.is_null() || (v.is_string() && v.get_ref<const std::string&>().starts_with("data:image/png;base64,") &&
                           v.get_ref<const std::string&>().size() <= 2 * 1024 * 1024)
               ? ""
               : "Bereichslogo";
  return "unbekanntes Feld „" + key + "“";
}

// Turns a JSON value into a bound SQL parameter: booleans become 1 or 0, integers stay integers,
// other numbers become doubles, and objects or arrays are stored as their JSON text.
db::Value to_value(const Json& v) {
  if (v.is_null()) return nullptr;
  if (v.is_boolean()) return int64_t{v.get<bool>() ? 1 : 0};
  if (v.is_number_integer()) return v.get<int64_t>();
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) return v.get<std::string>();
  return v.dump();
}

// Both patches default to empty objects, so a call may change only the area or only the company;
// with both empty nothing is written and the answer is still gespeichert true.
Result<Json> einstellungen_speichern(rpc::CallContext& ctx, const Json& args) {
  auto ws = args.find("p_workspace_id");
  if (ws == args.end() || !ws->is_string()) return make_error("22023", "p_workspace_id muss eine Bereichs-ID sein.");
  const std::string area = ws->get<std::string>();
  Json area_patch = args.value("p_bereich", Json::object());
  Json company_patch = args.value("p_unternehmen", Json::object());
  if (!area_patch.is_object() || !company_patch.is_object())
    return make_error("22023", "p_bereich und p_unternehmen müssen Objekte sein.");

  auto row = ctx.session.query("SELECT unternehmen_id FROM workspaces WHERE id = ?1 AND deleted_at IS NULL", {area});
  if (!row) return row.error();
  if (row->rows.empty()) return make_error("P0001", "Diesen Bereich gibt es nicht.");
  // Null when the area's unternehmen_id is NULL; a company patch is then refused below, and the
  // company update is skipped.
  const auto* company = std::get_if<std::string>(&row->rows[0][0]);

  // Rights and values are checked before anything is written, so an error leaves both.
  if (!area_patch.empty() && !ctx.access.area_permits(area, "settings", Action::Edit))
    return make_error("42501", "Nichts gespeichert: Die Einstellungen dieses Bereichs darfst du nicht ändern.");
  if (!company_patch.empty()) {
    if (!company) return make_error("P0001", "Nichts gespeichert: Dieser Bereich hat kein Unternehmen.");
    if (!ctx.access.company_permits(*company, "settings", Action::Edit))
      return make_error("42501",
                        "Nichts gespeichert: Die Firmendaten darf nur ändern, wer im ganzen Unternehmen die "
                        "Einstellungen verwalten darf.");
  }
  for (const auto& [key, v] : area_patch.items())
    if (auto bad = invalid_area_value(key, v); !bad.empty())
      return make_error("22023", "Nichts gespeichert: " + bad + " ist ungültig.");
  for (const auto& [key, v] : company_patch.items())
    if (auto bad = invalid_company_value(key, v); !bad.empty())
      return make_error("22023", "Nichts gespeichert: " + bad + " ist ungültig.");
  // Each patch is scanned for both letterhead keys, but the value checks above already refuse
  // `beleg_absender` in the company patch and `company` in the area patch. In practice this checks
  // the company's `company` object and the area's `beleg_absender`.
  for (const Json* letterhead : {&company_patch, &area_patch})
    for (const char* key : {"company", "beleg_absender"})
      if (letterhead->contains(key))
        if (std::string problem = identity_problem((*letterhead)[key]); !problem.empty())
          return make_error("22023", "Nichts gespeichert: " + problem);

  const std::string now = iso_timestamp(ctx.clock.now());
  // Builds the SET list from the patch's keys in the object's key order, then appends updated_at
  // and the id as the last parameters. Example: {"name": "Nord", "accent_color": "#00aa00"} gives
  // "accent_color = ?1, name = ?2, updated_at = ?3" and "WHERE id = ?4".
  auto update = [&](const std::string& table, const Json& patch, const std::string& id, const char* what) -> Status {
    if (patch.empty()) return ok_status();
    std::string sets;
    std::vector<db::Value> params;
    for (const auto& [key, v] : patch.items()) {
      params.push_back(to_value(v));
      sets += (sets.empty() ? "" : ", ") + key + " = ?" + std::to_string(params.size());
    }
    params.push_back(now);
    sets += ", updated_at = ?" + std::to_string(params.size());
    params.push_back(id);
    auto r =
        ctx.session.query("UPDATE " + table + " SET " + sets + " WHERE id = ?" + std::to_string(params.size()), params);
    // A database error keeps its code and gains the table's German label, e.g. "Nichts gespeichert
    // (Bereich): …".
    if (!r) return make_error(r.error().code, std::string("Nichts gespeichert (") + what + "): " + r.error().message);
    return ok_status();
  };
  // Column names come only from the fixed lists above, never from the text sent.
  if (auto st = update("workspaces", area_patch, area, "Bereich"); !st) return st.error();
  // A null company implies an empty company patch here, since a non-empty one was refused above.
  if (company)
    if (auto st = update("unternehmen", company_patch, *company, "Firmendaten"); !st) return st.error();
  return Json{{"gespeichert", true}};
}

}  // namespace

// Only p_workspace_id is required; p_bereich and p_unternehmen may be left out and then count as
// empty objects.
void register_company_settings(rpc::Registry& registry) {
  registry.add_procedure(rpc::Procedure{.name = "einstellungen_speichern",
                                        .params = {"p_workspace_id", "p_bereich", "p_unternehmen"},
                                        .optional_params = {"p_bereich", "p_unternehmen"},
                                        .writes = true,
                                        .fn = einstellungen_speichern});
}

}  // namespace velkor::core
