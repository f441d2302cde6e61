/*
 * Reads named text parameters from a procedure's JSON arguments. text_param and area_param build
 * on text_arg and turn an empty result into error 22023.
 */
#include "platform/kit/args.h"

namespace velkor::kit {

std::string text_arg(const Json& args, std::string_view name) {
  auto it = args.find(name);
  // A number, null or object gives "" as well, so text_param refuses it like a missing one.
  return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Result<std::string> text_param(const Json& args, std::string_view name, std::string_view message) {
  std::string value = text_arg(args, name);
  if (value.empty()) return make_error("22023", std::string(message));
  return value;
}

Result<std::string> area_param(const Json& args) {
  return text_param(args, "p_workspace_id", "p_workspace_id muss eine Bereichs-ID sein.");
}

}  // namespace velkor::kit
