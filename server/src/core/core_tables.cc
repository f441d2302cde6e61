#include "core/core_tables.h"

#include "core/company_identity.h"
#include "core/diagnostics.h"
#include "core/members.h"
#include "core/preferences.h"
#include "platform/db/migrations.h"

namespace velkor::core {
namespace {

rest::TableRule rule(std::string table, rest::Scope scope, std::string scope_column) {
  rest::TableRule r;
  r.table = std::move(table);
  r.scope = scope;
  r.scope_column = std::move(scope_column);
  return r;
}

}  // namespace

std::vector<rest::TableRule> table_rules() {
  using rest::Scope;
  using rest::TableRule;
  std::vector<TableRule> rules;

  TableRule profiles = rule("profiles", Scope::User, "id");
  profiles.server_set = {"id", "created_at", "updated_at"};
  profiles.immutable = {"email"};
  profiles.insertable = profiles.deletable = false;  // accounts are made by the sign-in service
  profiles.co_members_read = true;                   // member lists show names and addresses
  rules.push_back(profiles);

  TableRule company = rule("unternehmen", Scope::Company, "id");
  company.server_set = {"id", "created_at", "updated_at"};
  company.insertable = company.deletable = false;  // created and removed by procedures only
  company.limits = {{"name", 500, "Name"}, {"company", 2u << 20, "Unternehmensdaten"}};  // holds the logo
  company.check = check_identity;
  rules.push_back(company);

  TableRule areas = rule("workspaces", Scope::Workspace, "id");
  areas.server_set = {"id", "created_at", "updated_at"};
  areas.immutable = {"unternehmen_id", "slug"};
  areas.insertable = areas.deletable = false;
  areas.limits = {{"name", 500, "Name"}, {"bereich_logo", 2u << 20, "Bereichslogo"}};
  areas.check = check_identity;
  rules.push_back(areas);

  TableRule members = rule("workspace_members", Scope::Workspace, "workspace_id");
  members.server_set = {"id", "created_at"};
  members.immutable = {"workspace_id", "user_id"};
  members.insertable = false;  // people join through invitations
  members.check = check_member_write;
  rules.push_back(members);

  TableRule company_members = rule("unternehmen_mitglieder", Scope::Company, "unternehmen_id");
  company_members.server_set = {"id", "created_at"};
  company_members.immutable = {"unternehmen_id", "user_id", "role_id"};  // roles through unternehmen_mitglied_setzen
  company_members.insertable = company_members.deletable = false;
  rules.push_back(company_members);

  TableRule roles = rule("roles", Scope::Workspace, "workspace_id");
  roles.server_set = {"id", "created_at"};
  roles.immutable = {"workspace_id"};
  roles.null_scope_shared = true;  // the shipped roles hold in every area
  roles.check = check_role_write;
  rules.push_back(roles);

  // Open invitations are listed and withdrawn by the area; they are made and sent by
  // procedures. The token's hash never leaves the server.
  TableRule invitations = rule("invitations", Scope::Workspace, "workspace_id");
  invitations.hidden = {"token_hash"};
  invitations.insertable = invitations.updatable = false;
  rules.push_back(invitations);

  TableRule access_list = rule("bereich_zugaenge", Scope::Workspace, "workspace_id");
  access_list.insertable = access_list.updatable = access_list.deletable = false;
  rules.push_back(access_list);

  // The error book: read by those who see an area's settings; written only through
  // diagnose_melden, except the status, which people with settings rights change.
  TableRule errors = rule("diagnose_fehler", Scope::Workspace, "workspace_id");
  errors.module = "settings";
  errors.server_set = {"id", "anzahl", "zuerst", "zuletzt", "gemeldet_von"};
  errors.immutable = {"workspace_id", "quelle", "ort", "meldung", "stapel", "kontext", "fingerabdruck", "fassung"};
  errors.insertable = errors.deletable = false;
  errors.null_scope_operators = true;  // the server's own failures and reports before an area is chosen
  rules.push_back(errors);

  TableRule errors_view = rule("diagnose_fehler_ansicht", Scope::Workspace, "workspace_id");
  errors_view.module = "settings";
  errors_view.null_scope_operators = true;
  errors_view.insertable = errors_view.updatable = errors_view.deletable = false;
  rules.push_back(errors_view);

  // Foreign books, collector runs and measurements belong to the operators; the status
  // of a foreign entry is theirs to change, everything else the collector writes.
  TableRule foreign = rule("diagnose_fremd", Scope::Operators, "");
  foreign.server_set = {"id", "instanz", "instanz_ref", "fremd_status", "anzahl", "zuerst", "zuletzt"};
  foreign.immutable = {"quelle", "ort", "meldung", "stapel", "kontext", "fingerabdruck", "fassung"};
  foreign.insertable = foreign.deletable = false;
  rules.push_back(foreign);
  for (const char* table : {"diagnose_sammler", "system_lage"}) {
    TableRule read_only = rule(table, Scope::Operators, "");
    read_only.insertable = read_only.updatable = read_only.deletable = false;
    rules.push_back(read_only);
  }

  // Retention rules: seen and changed by those who hold the area's settings rights.
  TableRule retention = rule("aufbewahrung_regeln", Scope::Workspace, "workspace_id");
  retention.module = "settings";
  retention.server_set = {"id", "zuletzt_lauf", "zuletzt_geloescht", "created_at"};
  retention.immutable = {"workspace_id", "kategorie"};
  rules.push_back(retention);
  return rules;
}

void register_procedures(rpc::Registry& registry) {
  registry.add_procedure(rpc::Procedure{
      .name = "set_ui_pref", .params = {"p_patch"}, .optional_params = {}, .writes = true, .fn = set_ui_pref});
  registry.add_procedure(
      rpc::Procedure{.name = "schema_stand",
                     .params = {},
                     .optional_params = {},
                     .writes = false,
                     .fn = [](rpc::CallContext& ctx, const Json&) -> Result<Json> {
                       auto rows = ctx.session.query("SELECT coalesce(max(version), 0) FROM schema_migrations");
                       if (!rows) return rows.error();
                       return Json(db::format_level(static_cast<int>(std::get<int64_t>(rows->rows.at(0).at(0)))));
                     }});
  // create_unternehmen is registered with the sign-in rules, which decide who may create.
  registry.add_procedure(
      rpc::Procedure{.name = "diagnose_melden",
                     .params = {"p_quelle", "p_fingerabdruck", "p_meldung", "p_stapel", "p_ort", "p_kontext",
                                "p_fassung", "p_workspace_id"},
                     .optional_params = {"p_stapel", "p_kontext", "p_fassung", "p_workspace_id"},
                     .writes = true,
                     .fn = [gate = std::make_shared<AnonymousReportGate>()](rpc::CallContext& ctx, const Json& args) {
                       return diagnose_melden(ctx, args, *gate);
                     }});
}

}  // namespace velkor::core
