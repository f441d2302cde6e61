// The module table (common/cases/modules.json) is the one list of rights modules: the
// subsystems' table rules and the built-in roles name only its keys, and the server
// refuses to start with a rule that names another.
#include "platform/kit/modules.h"

#include <gtest/gtest.h>

#include "platform/kit/tables.h"
#include "server/tests/test_client.h"
#include "subsystems.h"

namespace velkor::testing {
namespace {

TEST(Modules, TableRulesAndBuiltInRolesNameOnlyKnownModules) {
  EXPECT_TRUE(kit::check_table_modules(all_subsystems().tables));
  auto stray = kit::check_table_modules({kit::area_table("rechnungen", "rechnungen")});
  ASSERT_FALSE(stray);
  EXPECT_EQ(stray.error().code, "module_unknown");

  TestServer server;
  auto st = server.instance().database->read([](db::Session& s) -> Status {
    auto roles = s.query("SELECT key, permissions FROM roles WHERE is_system = 1");
    if (!roles) return roles.error();
    EXPECT_FALSE(roles->rows.empty());
    for (const auto& row : roles->rows) {
      const Json permissions = Json::parse(std::get<std::string>(row[1]));
      for (const auto& [module, actions] : permissions.items())
        EXPECT_TRUE(module == "*" || kit::is_module(module)) << std::get<std::string>(row[0]) << ": " << module;
    }
    return ok_status();
  });
  EXPECT_TRUE(st) << st.error().message;
}

}  // namespace
}  // namespace velkor::testing
