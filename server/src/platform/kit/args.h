// Reading a procedure's p_ parameters, the same way in every subsystem. Pure functions;
// thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "common/json_fields.h"
#include "common/result.h"

namespace velkor::kit {

// The text of parameter `name`, or "" when it is missing or no text. For parameters
// whose empty value the procedure judges itself.
std::string text_arg(const Json& args, std::string_view name);

// The text of parameter `name`. Error "22023" with `message` (the person reads it)
// when it is missing, no text or empty.
Result<std::string> text_param(const Json& args, std::string_view name, std::string_view message);

// p_workspace_id, the area a procedure acts in. Error "22023" "p_workspace_id muss eine
// Bereichs-ID sein.".
Result<std::string> area_param(const Json& args);

}  // namespace velkor::kit
