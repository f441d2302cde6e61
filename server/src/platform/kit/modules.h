// The rights modules: the keys roles grant actions on (roles.permissions), with the
// labels of the role editor. One table for server and interface, common/cases/
// modules.json: compiled into the server, imported by the interface. Table rules and
// procedures name these keys; the server refuses to start with a table rule naming
// another. Read-only after first use; thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "platform/rest/catalog.h"

namespace velkor::kit {

struct Module {
  std::string key;    // "invoices"
  std::string label;  // "Rechnungen & Angebote"
};

// In the role editor's order.
const std::vector<Module>& modules();
bool is_module(std::string_view key);

// Every rule's module is empty (membership and "settings" decide) or a module key.
// Error "module_unknown" naming the table and the key.
Status check_table_modules(const std::vector<rest::TableRule>& rules);

// The table as compiled in (generated from the JSON file).
extern const std::string_view kModulesJson;

}  // namespace velkor::kit
