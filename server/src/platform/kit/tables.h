// The rules a subsystem gives its tables for /rest (rest/catalog.h), in the two shapes
// nearly every table has: rows of one area, or rows of a company shared by its areas.
// A rule's module must be a key of the module table (modules.h); the server refuses to
// start otherwise. Pure functions; thread-safe.
#pragma once

#include <string>

#include "platform/rest/catalog.h"

namespace velkor::kit {

// Rows carry workspace_id; members of that area may act by their role in `module`.
rest::TableRule area_table(std::string table, std::string module);

// Rows carry unternehmen_id; members of the company or one of its areas may act.
rest::TableRule company_table(std::string table, std::string module);

}  // namespace velkor::kit
