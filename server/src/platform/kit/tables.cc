/*
 * Builds rest::TableRule values for the two common scopes, each fixing scope and scope column and
 * leaving the other rule fields at their defaults.
 */
#include "platform/kit/tables.h"

namespace velkor::kit {

rest::TableRule area_table(std::string table, std::string module) {
  rest::TableRule r;
  r.table = std::move(table);
  r.scope = rest::Scope::Workspace;
  r.scope_column = "workspace_id";
  r.module = std::move(module);
  return r;
}

rest::TableRule company_table(std::string table, std::string module) {
  rest::TableRule r;
  r.table = std::move(table);
  r.scope = rest::Scope::Company;
  r.scope_column = "unternehmen_id";
  r.module = std::move(module);
  return r;
}

}  // namespace velkor::kit
