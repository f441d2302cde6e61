/*
 * Parses the compiled-in module table once into a static vector, looks keys up in it by linear
 * scan, and checks table rules against it.
 */
#include "platform/kit/modules.h"

#include "common/json_fields.h"

namespace velkor::kit {

const std::vector<Module>& modules() {
  // Function-local static, so it is parsed on the first call only and initialized once even with
  // concurrent callers; a missing "key" or "label" throws from at().
  static const std::vector<Module> kModules = [] {
    std::vector<Module> out;
    const Json table = Json::parse(kModulesJson);
    for (const Json& m : table.at("modules"))
      out.push_back({m.at("key").get<std::string>(), m.at("label").get<std::string>()});
    return out;
  }();
  return kModules;
}

bool is_module(std::string_view key) {
  for (const Module& m : modules())
    if (m.key == key) return true;
  return false;
}

Status check_table_modules(const std::vector<rest::TableRule>& rules) {
  for (const rest::TableRule& r : rules)
    if (!r.module.empty() && !is_module(r.module))
      return make_error("module_unknown",
                        "Die Tabelle " + r.table + " nennt das Modul „" + r.module +
                            "“, das es nicht gibt (common/cases/modules.json).",
                        r.table + ": " + r.module);
  return ok_status();
}

}  // namespace velkor::kit
