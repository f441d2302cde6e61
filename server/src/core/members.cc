/*
 * Enforces and performs changes to area members, company members, roles, area settings and
 * invitations. check_member_write and check_role_write vet writes that come through /rest against
 * the caller's Access before they apply. The procedures registered by register_members do their
 * own checks inside the call's session. send_invitation issues a fresh link in a write session and
 * then mails it. Shared helpers find and vet roles (find_role, may_give_role_in_area) and issue
 * invitation links (issue_link). Errors carry SQLSTATE-style codes: 42501 for refusals, 22023 for
 * bad input, P0001 for missing things, 23505 for a duplicate name.
 */
#include "core/members.h"

#include <chrono>
#include <set>

#include "common/crypto.h"
#include "common/encoding.h"
#include "common/json_reader.h"
#include "common/text_case.h"
#include "common/timestamps.h"
#include "platform/db/values.h"
#include "platform/kit/args.h"
#include "platform/kit/caller.h"
#include "platform/rest/access.h"

namespace velkor::core {
namespace {

using rest::Action;

constexpr const char* kOwnerRole = "00000000-0000-4000-8000-000000000001";
// Fourteen days from the moment an invitation is created or renewed.
constexpr std::chrono::hours kInvitationValidity{24 * 14};

using db::text_of;
constexpr auto& arg = kit::text_arg;

// Strips only space, tab, CR and LF. A text made only of these becomes empty.
std::string trim(std::string_view s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  size_t b = s.find_last_not_of(" \t\r\n");
  return a == std::string_view::npos ? "" : std::string(s.substr(a, b - a + 1));
}

// send_invitation turns exactly this code into HTTP 403.
Error refused(std::string message) { return make_error("42501", std::move(message)); }

// Members are managed by people, never by the server's own tools.
constexpr auto& signed_in = kit::person_signed_in;

// A role as the rules see it: where it holds, its key and its rights.
struct RoleRow {
  // An empty workspace_id marks a shipped role. Such a role may be given in any area, but
  // check_role_write does not let it be changed.
  std::string id, key, workspace_id;
  Json permissions;
};

// A missing role is an empty optional, not an error. Permissions that cannot be parsed, or are not
// an object, become an empty object, so such a role carries no rights.
Result<std::optional<RoleRow>> find_role(db::Session& s, const std::string& id) {
  auto r = s.query("SELECT id, key, workspace_id, permissions FROM roles WHERE id = ?1", {id});
  if (!r) return r.error();
  if (r->rows.empty()) return std::optional<RoleRow>();
  Json perms = read_json_or_discarded(text_of(r->rows[0][3]));
  return std::optional<RoleRow>(RoleRow{text_of(r->rows[0][0]), text_of(r->rows[0][1]), text_of(r->rows[0][2]),
                                        perms.is_object() ? perms : Json::object()});
}

// The role may be given in this area (shipped, or the area's own), is not the owner's
// and holds no right the giver lacks.
Status may_give_role_in_area(db::Session& s, const rest::Access& access, const std::string& area,
                             const std::string& role_id) {
  auto role = find_role(s, role_id);
  if (!role) return role.error();
  // A missing role and a role of another area get the same message, so roles of other areas look
  // absent.
  if (!*role || (!(*role)->workspace_id.empty() && (*role)->workspace_id != area))
    return make_error("P0001", "Rolle nicht gefunden");
  if ((*role)->key == "owner") return refused("Die Rolle „Inhaber“ lässt sich nicht vergeben.");
  if (!access.may_grant_in_area(area, (*role)->permissions))
    return refused("Diese Rolle hat mehr Rechte als deine eigene. Du kannst sie nicht vergeben.");
  return ok_status();
}

// Deleted areas count as missing. An area without a company is an error, not an empty result.
Result<std::string> company_of_area(db::Session& s, const std::string& area) {
  auto r = s.query("SELECT unternehmen_id FROM workspaces WHERE id = ?1 AND deleted_at IS NULL", {area});
  if (!r) return r.error();
  if (r->rows.empty()) return make_error("P0001", "Diesen Bereich gibt es nicht.");
  std::string company = text_of(r->rows[0][0]);
  if (company.empty()) return make_error("P0001", "Dieser Bereich hat kein Unternehmen.");
  return company;
}

// ---- write rules of /rest -------------------------------------------------------

struct MemberRow {
  std::string workspace_id, user_id, role_key;
};

// Row ids may be integers or text. They go as one JSON array parameter, matched through the
// dialect's in_json_array on its row locator. The LEFT JOIN keeps members whose role row is gone.
Result<std::vector<MemberRow>> member_rows(db::Session& s, const std::vector<db::Value>& ids) {
  const auto& d = s.dialect();
  Json list = Json::array();
  for (const auto& id : ids) {
    if (auto* n = std::get_if<int64_t>(&id))
      list.push_back(*n);
    else
      list.push_back(text_of(id));
  }
  auto r = s.query(
      "SELECT wm.workspace_id, wm.user_id, r.key FROM workspace_members wm LEFT JOIN roles r ON"
      " r.id = wm.role_id WHERE " +
          d.in_json_array("wm." + d.row_locator(), d.placeholder(1)),
      {list.dump()});
  if (!r) return r.error();
  std::vector<MemberRow> rows;
  for (const auto& row : r->rows) rows.push_back({text_of(row[0]), text_of(row[1]), text_of(row[2])});
  return rows;
}

}  // namespace

// Each affected row is checked, and the first failure refuses the whole write. Writes that touch
// none of role_id, status or a delete pass untouched. Deleting needs Delete on the area's
// settings. Nobody may delete or re-role themselves or the owner. A new role must be grantable in
// that member's own area.
Status check_member_write(const rest::WriteCheck& w) {
  auto rows = member_rows(w.session, w.rowids);
  if (!rows) return rows.error();
  const std::string& me = w.access.caller().user_id;
  const bool changes_access =
      w.op == rest::WriteOp::Delete || w.values.contains("role_id") || w.values.contains("status");
  for (const MemberRow& m : *rows) {
    if (!changes_access) continue;  // a name for this area only
    if (w.op == rest::WriteOp::Delete && !w.access.area_permits(m.workspace_id, "settings", Action::Delete))
      return refused("Mitglieder entfernen darfst du in diesem Bereich nicht.");
    if (m.user_id == me)
      return refused(w.op == rest::WriteOp::Delete ? "Dich selbst kannst du nicht entfernen."
                                                   : "Deine eigene Rolle kannst du nicht ändern.");
    if (m.role_key == "owner")
      return refused(w.op == rest::WriteOp::Delete ? "Der Inhaber lässt sich nicht entfernen."
                                                   : "Die Rolle des Inhabers lässt sich nicht ändern.");
    if (w.values.contains("role_id")) {
      // A role_id that is not a string, such as null, is rejected instead of clearing the role.
      if (!w.values["role_id"].is_string()) return make_error("22023", "Bitte eine Rolle wählen.");
      if (auto st = may_give_role_in_area(w.session, w.access, m.workspace_id, w.values["role_id"].get<std::string>());
          !st)
        return st;
    }
  }
  return ok_status();
}

// An insert takes the area, name and rights from the written values. An update or delete reads
// them from the target rows. Every area found must allow editing, or deleting, its settings.
// Inserts and updates also need object-shaped rights the caller may grant and a trimmed name
// unique within the shipped and area roles.
Status check_role_write(const rest::WriteCheck& w) {
  std::vector<std::string> areas;
  Json permissions;
  std::string name, exclude_id;
  if (w.op == rest::WriteOp::Insert) {
    // Both a boolean true and an integer 1 count as a shipped flag.
    if (w.values.value("is_system", Json(false)) == true || w.values.value("is_system", Json(0)) == 1)
      return refused("Mitgelieferte Rollen legt nur das System an.");
    // A missing workspace_id becomes empty and is then refused below as a shipped role.
    areas.push_back(w.values.value("workspace_id", std::string()));
    name = w.values.value("name", std::string());
    permissions = w.values.value("permissions", Json::object());
    if (trim(w.values.value("key", std::string())).empty())
      return make_error("22023", "Der Rolle fehlt ein Schlüssel.");
  } else {
    const auto& d = w.session.dialect();
    Json list = Json::array();
    for (const auto& id : w.rowids) {
      if (auto* n = std::get_if<int64_t>(&id))
        list.push_back(*n);
      else
        list.push_back(text_of(id));
    }
    auto r = w.session.query(
        "SELECT id, workspace_id, name FROM roles WHERE " + d.in_json_array(d.row_locator(), d.placeholder(1)),
        {list.dump()});
    if (!r) return r.error();
    for (const auto& row : r->rows) {
      areas.push_back(text_of(row[1]));
      // With several rows, exclude_id and name end up from the last row. The uniqueness check
      // leaves out only that role.
      exclude_id = text_of(row[0]);
      if (w.op == rest::WriteOp::Delete) continue;
      name = w.values.contains("name") ? w.values.value("name", std::string()) : text_of(row[2]);
      // Rights a role already had may stay; only what is written now counts as given.
      permissions = w.values.contains("permissions") ? w.values["permissions"] : Json::object();
    }
    // Renaming several roles at once would give them all the same name, so it is refused.
    if (w.op == rest::WriteOp::Update && r->rows.size() > 1 && w.values.contains("name"))
      return make_error("22023", "Mehrere Rollen können nicht denselben Namen bekommen.");
  }
  for (const std::string& area : areas) {
    if (area.empty()) return refused("Die mitgelieferten Rollen bleiben unverändert.");
    if (!w.access.area_permits(area, "settings", w.op == rest::WriteOp::Delete ? Action::Delete : Action::Edit))
      return refused("Rollen dieses Bereichs darfst du nicht ändern.");
    if (w.op == rest::WriteOp::Delete) continue;
    if (!permissions.is_object()) return make_error("22023", "Die Rechte einer Rolle sind ein Objekt.");
    if (!w.access.may_grant_in_area(area, permissions))
      return refused("Eine Rolle mit mehr Rechten als deinen eigenen kannst du nicht anlegen.");
    std::string clean = trim(name);
    if (clean.empty()) return make_error("22023", "Es fehlt noch: ein Name");
    // The comparison is on trimmed, case-insensitive names against shipped roles and the area's
    // own. So " Vertrieb " clashes with "vertrieb" and answers 23505.
    auto others = w.session.query(
        "SELECT name FROM roles WHERE (workspace_id IS NULL OR workspace_id = ?1) AND id <> ?2", {area, exclude_id});
    if (!others) return others.error();
    for (const auto& row : others->rows)
      if (equal_ignoring_case(trim(text_of(row[0])), clean))
        return make_error("23505", "Es gibt bereits eine Rolle „" + clean + "“. Wähle einen anderen Namen.");
  }
  return ok_status();
}

// Keeps ASCII letters and digits only, lower-cased, and turns each run of anything else between
// kept characters into one '_'. "Team-Lead (Nord)" gives "team_lead_nord". The UTF-8 bytes of "ä"
// count as a gap, so "Qualität" gives "qualit_t". A name with nothing kept gives "rolle".
std::string role_key(std::string_view name) {
  std::string key;
  bool gap = false;
  for (char c : name) {
    char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    bool keep = (l >= 'a' && l <= 'z') || (l >= '0' && l <= '9');
    if (!keep) {
      gap = true;
      continue;
    }
    if (gap && !key.empty()) key += '_';
    gap = false;
    key += l;
  }
  // A leading or trailing run is dropped above; a run between kept characters is one "_".
  if (key.size() > 40) key.resize(40);
  while (!key.empty() && key.back() == '_') key.pop_back();
  return key.empty() ? "rolle" : key;
}

namespace {

// ---- procedures -----------------------------------------------------------------

Result<Json> darf_bereich_anlegen(rpc::CallContext& ctx, const Json& args) {
  // Answers a plain boolean and never an error, even for a missing company id.
  std::string company = arg(args, "p_unternehmen_id");
  return Json(signed_in(ctx.access) && !company.empty() &&
              ctx.access.company_permits(company, "settings", Action::Create));
}

Result<Json> create_bereich(rpc::CallContext& ctx, const Json& args) {
  std::string company = arg(args, "p_unternehmen_id");
  if (!signed_in(ctx.access) || !ctx.access.company_permits(company, "settings", Action::Create))
    return refused("In diesem Unternehmen darfst du keine Bereiche anlegen.");
  std::string name = trim(arg(args, "p_name"));
  if (name.empty()) return make_error("22023", "Bitte einen Namen angeben.");
  // The length is counted in bytes, so letters such as "ä" count twice.
  if (name.size() > 120) return make_error("22023", "Der Name ist zu lang (höchstens 120 Zeichen).");
  std::string kind = arg(args, "p_kind");
  if (kind.empty()) kind = "blank";
  // An omitted kind defaults to "blank"; anything outside these four is rejected.
  static const std::set<std::string> kKinds = {"blank", "ecommerce", "agency", "sales"};
  if (!kKinds.count(kind)) return make_error("22023", "Unbekannte Art: " + kind);
  auto exists = ctx.session.query("SELECT 1 FROM unternehmen WHERE id = ?1 AND deleted_at IS NULL", {company});
  if (!exists) return exists.error();
  if (exists->rows.empty()) return make_error("P0001", "Dieses Unternehmen gibt es nicht.");
  std::string slug = arg(args, "p_slug");
  std::string id = random_uuid(), now = iso_timestamp(ctx.clock.now());
  // An empty slug is stored as NULL. created_at and updated_at share the same value through ?6.
  auto w = ctx.session.query(
      "INSERT INTO workspaces (id, name, slug, kind, unternehmen_id, created_at, updated_at)"
      " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)",
      {id, name, slug.empty() ? db::Value(nullptr) : db::Value(slug), kind, company, now});
  if (!w) return w.error();
  return Json{{"id", id},
              {"name", name},
              {"slug", slug.empty() ? Json() : Json(slug)},
              {"kind", kind},
              {"unternehmen_id", company},
              {"accent_color", nullptr},
              {"modules", nullptr},
              {"created_at", now}};
}

Result<Json> unternehmen_mitglied_setzen(rpc::CallContext& ctx, const Json& args) {
  // The caller needs Edit on the company's settings and may not change their own role. A current
  // owner keeps that role. The new role must exist, not be the owner role, belong to this company
  // if it is an area role, and be grantable. The person must exist.
  std::string company = arg(args, "p_unternehmen_id"), user = arg(args, "p_user_id"), role_id = arg(args, "p_role_id");
  if (!signed_in(ctx.access) || !ctx.access.company_permits(company, "settings", Action::Edit))
    return refused("Rollen im Unternehmen darfst du nicht vergeben.");
  if (user == ctx.access.caller().user_id) return refused("Deine eigene Rolle kannst du nicht ändern.");
  auto current = ctx.session.query(
      "SELECT r.key FROM unternehmen_mitglieder um LEFT JOIN roles r ON r.id = um.role_id"
      " WHERE um.unternehmen_id = ?1 AND um.user_id = ?2",
      {company, user});
  if (!current) return current.error();
  if (!current->rows.empty() && text_of(current->rows[0][0]) == "owner")
    return refused("Die Rolle des Inhabers lässt sich nicht ändern.");
  auto role = find_role(ctx.session, role_id);
  if (!role) return role.error();
  if (!*role) return make_error("P0001", "Rolle nicht gefunden");
  if ((*role)->key == "owner") return refused("Die Rolle „Inhaber“ lässt sich nicht vergeben.");
  if (!(*role)->workspace_id.empty()) {
    auto area = company_of_area(ctx.session, (*role)->workspace_id);
    if (!area) return area.error();
    // An area role from another company answers like a missing role.
    if (*area != company) return make_error("P0001", "Rolle nicht gefunden");
  }
  if (!ctx.access.may_grant_in_company(company, (*role)->permissions))
    return refused("Diese Rolle hat mehr Rechte als deine eigene. Du kannst sie nicht vergeben.");
  auto known = ctx.session.query("SELECT 1 FROM profiles WHERE id = ?1", {user});
  if (!known) return known.error();
  if (known->rows.empty()) return make_error("P0001", "Diese Person gibt es nicht.");
  // The upsert keeps an existing membership's id and created_at and only swaps the role.
  auto w = ctx.session.query(
      "INSERT INTO unternehmen_mitglieder (id, unternehmen_id, user_id, role_id, created_at) VALUES (?1, ?2, ?3, ?4, "
      "?5)"
      " ON CONFLICT (unternehmen_id, user_id) DO UPDATE SET role_id = excluded.role_id",
      {random_uuid(), company, user, role_id, iso_timestamp(ctx.clock.now())});
  if (!w) return w.error();
  return Json(true);
}

// Answers false when the person is not a member, true after removing them. The caller and the
// owner cannot be removed.
Result<Json> unternehmen_mitglied_entfernen(rpc::CallContext& ctx, const Json& args) {
  std::string company = arg(args, "p_unternehmen_id"), user = arg(args, "p_user_id");
  if (!signed_in(ctx.access) || !ctx.access.company_permits(company, "settings", Action::Delete))
    return refused("Mitglieder des Unternehmens darfst du nicht entfernen.");
  if (user == ctx.access.caller().user_id) return refused("Dich selbst kannst du nicht entfernen.");
  auto current = ctx.session.query(
      "SELECT r.key FROM unternehmen_mitglieder um LEFT JOIN roles r ON r.id = um.role_id"
      " WHERE um.unternehmen_id = ?1 AND um.user_id = ?2",
      {company, user});
  if (!current) return current.error();
  if (current->rows.empty()) return Json(false);
  if (text_of(current->rows[0][0]) == "owner") return refused("Der Inhaber lässt sich nicht entfernen.");
  auto d = ctx.session.query("DELETE FROM unternehmen_mitglieder WHERE unternehmen_id = ?1 AND user_id = ?2",
                             {company, user});
  if (!d) return d.error();
  return Json(true);
}

Result<Json> einladung_erneuern(rpc::CallContext& ctx, const Json& args) {
  std::string area = arg(args, "p_workspace_id"), role_id = arg(args, "p_role_id");
  // The address is trimmed and normalized before both the checks and the lookup, so differently
  // written forms of one address find the same open invitation.
  std::string email = auth::normalize_email(trim(arg(args, "p_email")));
  if (!signed_in(ctx.access) || !ctx.access.area_permits(area, "settings", Action::Create))
    return refused("In diesem Bereich darfst du niemanden einladen.");
  // Only a rough shape check: 3 to 320 bytes, an '@' somewhere, no space.
  if (email.size() < 3 || email.size() > 320 || email.find('@') == std::string::npos ||
      email.find(' ') != std::string::npos)
    return make_error("22023", "Bitte eine gültige E-Mail-Adresse eingeben.");
  if (auto st = may_give_role_in_area(ctx.session, ctx.access, area, role_id); !st) return st.error();
  auto open = ctx.session.query(
      "SELECT id FROM invitations WHERE workspace_id = ?1 AND email = ?2 AND accepted_at IS NULL", {area, email});
  if (!open) return open.error();
  auto now = ctx.clock.now();
  std::string expires = iso_timestamp(now + kInvitationValidity);
  // An open invitation for the same area and address is reused: its role, expiry and inviter are
  // replaced and its id is returned, so no second open invitation appears.
  if (!open->rows.empty()) {
    std::string id = text_of(open->rows[0][0]);
    auto u = ctx.session.query("UPDATE invitations SET role_id = ?2, expires_at = ?3, invited_by = ?4 WHERE id = ?1",
                               {id, role_id, expires, ctx.access.caller().user_id});
    if (!u) return u.error();
    return Json(id);
  }
  std::string id = random_uuid();
  auto i = ctx.session.query(
      "INSERT INTO invitations (id, workspace_id, email, role_id, invited_by, created_at, expires_at)"
      " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
      {id, area, email, role_id, ctx.access.caller().user_id, iso_timestamp(now), expires});
  if (!i) return i.error();
  return Json(id);
}

// A fresh one-time link for an open invitation: only the hash of its token is kept,
// so every link handed out replaces the one before.
struct IssuedLink {
  // The address to mail, the area's and company's names for the text, and the full link with the
  // raw token.
  std::string email, area_name, company_name, link;
};

Result<IssuedLink> issue_link(db::Session& s, const rest::Access& access, const MemberServices& svc,
                              const std::string& invitation_id) {
  auto r = s.query(
      "SELECT i.workspace_id, i.email, i.accepted_at, w.name, u.name FROM invitations i"
      " JOIN workspaces w ON w.id = i.workspace_id LEFT JOIN unternehmen u ON u.id = w.unternehmen_id"
      " WHERE i.id = ?1",
      {invitation_id});
  if (!r) return r.error();
  // An invitation of an area the caller does not belong to answers like one that does
  // not exist, so that ids of other companies cannot be probed.
  if (r->rows.empty() || !access.area_permits(text_of(r->rows[0][0]), "", Action::View))
    return make_error("P0001", "Diese Einladung gibt es nicht mehr.");
  const auto& row = r->rows[0];
  // Only after visibility is settled does a missing Create right give a real refusal.
  if (!access.area_permits(text_of(row[0]), "settings", Action::Create))
    return refused("Einladungen dieses Bereichs darfst du nicht verschicken.");
  if (!text_of(row[2]).empty()) return make_error("P0001", "Diese Einladung wurde bereits angenommen.");
  // The raw token exists only in the returned link. Storing its hash overwrites the previous one.
  std::string token = auth::Accounts::new_token();
  auto u =
      s.query("UPDATE invitations SET token_hash = ?2 WHERE id = ?1", {invitation_id, svc.accounts.hash_token(token)});
  if (!u) return u.error();
  std::string base = svc.public_url;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return IssuedLink{text_of(row[1]), text_of(row[3]), text_of(row[4]), base + "/?einladung=" + token};
}

// Service callers may read as well as signed-in persons. Rows come sorted by display name, full
// name, then email; the first row per person wins. Non-text columns become null.
Result<Json> bereich_mitglieder(rpc::CallContext& ctx, const Json& args) {
  std::string area = arg(args, "ws");
  if (!signed_in(ctx.access) && !ctx.access.is_service()) return refused("Bitte zuerst anmelden.");
  if (!ctx.access.area_permits(area, "", Action::View)) return refused("Diesen Bereich darfst du nicht sehen.");
  auto r = ctx.session.query(
      "SELECT user_id, anzeigename, email, full_name, herkunft, rolle_key FROM bereich_zugaenge"
      " WHERE workspace_id = ?1 AND status = 'active' ORDER BY coalesce(anzeigename, full_name, email)",
      {area});
  if (!r) return r.error();
  Json rows = Json::array();
  std::set<std::string> seen;
  for (const auto& row : r->rows) {
    if (!seen.insert(text_of(row[0])).second) continue;  // one row per person
    auto opt = [&](int i) { return std::holds_alternative<std::string>(row[i]) ? Json(text_of(row[i])) : Json(); };
    rows.push_back({{"user_id", text_of(row[0])},
                    {"anzeigename", opt(1)},
                    {"email", opt(2)},
                    {"full_name", opt(3)},
                    {"herkunft", text_of(row[4])},
                    {"rolle", opt(5)}});
  }
  return rows;
}

Result<Json> entferne_startkatalog(rpc::CallContext& ctx, const Json& args) {
  std::string area = arg(args, "p_workspace_id");
  // Needs Edit on the area's settings and always reports zero changes.
  if (!ctx.access.area_permits(area, "settings", Action::Edit))
    return refused("Den Katalog dieses Bereichs darfst du nicht ändern.");
  // The catalogue tables arrive with the service catalogue; until then nothing is there.
  return Json{{"bausteine_deaktiviert", 0}, {"vorlagen_entfernt", 0}};
}

// Either a patch (`p_patch`: key → value, null removes the key) or, in the older form,
// one key (`p_key`, `p_value`). Keys are short texts; the whole store stays small.
Result<Json> set_workspace_setting(rpc::CallContext& ctx, const Json& args) {
  std::string area = arg(args, "p_workspace_id");
  if (!ctx.access.area_permits(area, "settings", Action::Edit))
    return refused("Die Einstellungen dieses Bereichs darfst du nicht ändern.");
  // A non-null p_patch wins and must be an object without p_key. Otherwise p_key and p_value form
  // a one-key patch, where a missing p_value becomes null and so removes the key.
  Json patch = Json::object();
  auto p = args.find("p_patch");
  if (p != args.end() && !p->is_null()) {
    if (!p->is_object() || args.contains("p_key"))
      return make_error("22023", "p_patch muss ein Objekt sein (und steht nicht neben p_key).");
    patch = *p;
  } else {
    auto value = args.find("p_value");
    patch[arg(args, "p_key")] = value == args.end() ? Json() : *value;
  }
  // Every key must be 1 to 60 bytes. An absent p_key fails here as empty.
  for (const auto& [key, value] : patch.items())
    if (key.empty() || key.size() > 60) return make_error("22023", "p_key muss ein kurzer Text sein.");
  auto row = ctx.session.query("SELECT settings FROM workspaces WHERE id = ?1 AND deleted_at IS NULL", {area});
  if (!row) return row.error();
  if (row->rows.empty()) return make_error("P0001", "Diesen Bereich gibt es nicht.");
  // Stored settings that cannot be read, or are not an object, are replaced by the patch alone.
  Json settings = read_json_or_discarded(text_of(row->rows[0][0]));
  if (!settings.is_object()) settings = Json::object();
  for (const auto& [key, value] : patch.items()) {
    if (value.is_null())
      settings.erase(key);
    else
      settings[key] = value;
  }
  // The 64 KiB limit applies to the merged result, not the patch, so a small patch can still be
  // refused.
  if (settings.dump().size() > 64 * 1024) return make_error("22023", "Die Einstellungen sind zu groß.");
  auto w = ctx.session.query("UPDATE workspaces SET settings = ?2, updated_at = ?3 WHERE id = ?1",
                             {area, settings.dump(), iso_timestamp(ctx.clock.now())});
  if (!w) return w.error();
  return settings;
}

}  // namespace

void register_members(rpc::Registry& registry, const MemberServices& svc) {
  // The writes flag marks which procedures change data. The optional list names the parameters a
  // call may leave out.
  auto add = [&](std::string name, std::vector<std::string> params, bool writes, rpc::ProcedureFn fn,
                 std::vector<std::string> optional = {}) {
    registry.add_procedure(rpc::Procedure{.name = std::move(name),
                                          .params = std::move(params),
                                          .optional_params = std::move(optional),
                                          .writes = writes,
                                          .fn = std::move(fn)});
  };
  add("darf_bereich_anlegen", {"p_unternehmen_id"}, false, darf_bereich_anlegen);
  add("create_bereich", {"p_unternehmen_id", "p_name", "p_slug", "p_kind"}, true, create_bereich, {"p_slug", "p_kind"});
  add("unternehmen_mitglied_setzen", {"p_unternehmen_id", "p_user_id", "p_role_id"}, true, unternehmen_mitglied_setzen);
  add("unternehmen_mitglied_entfernen", {"p_unternehmen_id", "p_user_id"}, true, unternehmen_mitglied_entfernen);
  add("einladung_erneuern", {"p_workspace_id", "p_email", "p_role_id"}, true, einladung_erneuern);
  add("bereich_mitglieder", {"ws"}, false, bereich_mitglieder);
  add("entferne_startkatalog", {"p_workspace_id"}, true, entferne_startkatalog);
  add("set_workspace_setting", {"p_workspace_id", "p_key", "p_value", "p_patch"}, true, set_workspace_setting,
      {"p_key", "p_value", "p_patch"});
  // The lambda copies svc, so it does not depend on the reference register_members received.
  add("einladung_link", {"p_invitation_id"}, true, [svc](rpc::CallContext& ctx, const Json& args) -> Result<Json> {
    auto issued = issue_link(ctx.session, ctx.access, svc, arg(args, "p_invitation_id"));
    if (!issued) return issued.error();
    return Json{{"link", issued->link}};
  });
}

// The server function einladung, action "senden": the invitation goes out through the
// installation's mail with the company's name as sender. The link always leads to the
// configured address of this installation; an address sent by the page is not used.
rpc::FunctionAnswer send_invitation(const MemberServices& svc, rpc::FunctionContext& ctx, const Json& body) {
  // Only an authenticated person is accepted. Service or anonymous callers get 401. Access is
  // loaded afresh inside the write session.
  const auto& caller = ctx.access.caller();
  if (caller.role != rest::Caller::Role::Authenticated || caller.user_id.empty())
    return rpc::FunctionAnswer{401, {{"error", "Bitte zuerst anmelden."}}};
  std::string id = arg(body, "invitation_id");
  std::optional<IssuedLink> issued;
  Status st = ctx.database.write([&](db::Session& s) -> Status {
    auto access = rest::Access::load(s, caller);
    if (!access) return access.error();
    auto link = issue_link(s, *access, svc, id);
    if (!link) return link.error();
    issued = *link;
    return ok_status();
  });
  // A refusal (42501) answers 403; any other failure answers 400.
  if (!st) return rpc::FunctionAnswer{st.error().code == "42501" ? 403 : 400, {{"error", st.error().message}}};
  // The company name signs the mail; without one, the area name does.
  std::string sender = issued->company_name.empty() ? issued->area_name : issued->company_name;
  auth::Mail mail;
  mail.to = issued->email;
  mail.from_name = sender;
  mail.subject = "Einladung zu " + issued->area_name + " in Velkor";
  mail.text = "Hallo,\n\n" + sender + " lädt dich in den Bereich „" + issued->area_name +
              "“ ein.\n\nÜber diesen Link nimmst du die Einladung an (er gilt einmal):\n" + issued->link +
              "\n\nWenn du damit nichts anfangen kannst, ignoriere diese Mail einfach.\n";
  // Names and the link are escaped for HTML. The plain text carries them unchanged.
  mail.html = "<p>Hallo,</p><p>" + markup_escape(sender) + " lädt dich in den Bereich „" +
              markup_escape(issued->area_name) + "“ ein.</p><p><a href=\"" + markup_escape(issued->link) +
              "\">Einladung annehmen</a></p><p>Wenn du damit nichts anfangen kannst, ignoriere diese Mail einfach.</p>";
  // The new token hash is already stored when sending fails. The earlier link stays replaced, and
  // the caller gets 502.
  if (auto sent = svc.mailer.send(mail); !sent) return rpc::FunctionAnswer{502, {{"error", sent.error().message}}};
  return rpc::FunctionAnswer{200, {{"ok", true}}};
}

}  // namespace velkor::core
