/*
 * Turns bridge calls into handler runs. call() looks the name up in the table, map_arguments()
 * renames camelCase argument keys to snake_case, and matches() checks each declared parameter;
 * only then is the handler invoked. Every rejection along the way is built with in_quotes() and
 * type_phrase(), so the German message names the command and the argument in the interface's
 * camelCase spelling.
 */
#include "commands/command_table.h"

#include <cmath>

namespace velkor::desktop {
namespace {

std::string in_quotes(std::string_view s) { return "„" + std::string(s) + "“"; }

const char* type_phrase(ArgType t) {
  switch (t) {
    case ArgType::kText:
      return "ein Text";
    case ArgType::kTextOrNull:
      return "ein Text oder null";
    case ArgType::kBool:
      return "wahr oder falsch";
    case ArgType::kInteger:
      return "eine ganze Zahl";
    case ArgType::kTextList:
      return "eine Liste von Texten";
  }
  return "";
}

bool matches(ArgType t, const Json& v) {
  switch (t) {
    case ArgType::kText:
      return v.is_string();
    case ArgType::kTextOrNull:
      return v.is_string() || v.is_null();
    case ArgType::kBool:
      return v.is_boolean();
    // Integral floats count as integers, so 3.0 passes while 1.5 fails. Infinities, NaN and floats
    // at or beyond the fixed magnitude bound are refused.
    case ArgType::kInteger:
      if (v.is_number_integer()) return true;
      return v.is_number_float() && std::isfinite(v.get<double>()) && std::trunc(v.get<double>()) == v.get<double>() &&
             std::fabs(v.get<double>()) < 9007199254740992.0;
    case ArgType::kTextList:
      if (!v.is_array()) return false;
      for (const auto& e : v)
        if (!e.is_string()) return false;
      return true;
  }
  return false;
}

}  // namespace

// Each capital becomes an underscore plus its lowercase letter, so "zuletztGeaendertAm" gives
// "zuletzt_geaendert_am". Every other character, digits included, is copied, which is why a
// snake_case name comes back unchanged.
std::string snake_case(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c >= 'A' && c <= 'Z') {
      out += '_';
      out += static_cast<char>(c - 'A' + 'a');
    } else {
      out += c;
    }
  }
  return out;
}

std::string lower_camel_case(std::string_view name) {
  std::string out;
  bool upper = false;
  for (char c : name) {
    if (c == '_') {
      upper = true;
    } else {
      out += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
      upper = false;
    }
  }
  return out;
}

// A null args value is treated like an empty object, so only text-or-null parameters can then
// succeed. When two keys map to the same parameter name, the later one in the object's order
// overwrites the earlier.
Result<Json> map_arguments(std::string_view command, const std::vector<Param>& params, const Json& args) {
  if (!args.is_object() && !args.is_null()) {
    return make_error("arguments", "Die Argumente von " + in_quotes(command) + " müssen ein Objekt sein.");
  }
  Json by_param = Json::object();
  if (args.is_object()) {
    for (const auto& [key, value] : args.items()) by_param[snake_case(key)] = value;
  }
  Json out = Json::object();
  for (const auto& p : params) {
    auto it = by_param.find(p.name);
    if (it == by_param.end()) {
      if (p.type == ArgType::kTextOrNull) {
        out[p.name] = nullptr;
        continue;
      }
      return make_error("arguments", "Für " + in_quotes(command) + " fehlt das Argument " +
                                         in_quotes(lower_camel_case(p.name)) + ".");
    }
    // Parameters are checked in declaration order, so the first one that fails decides the
    // message.
    if (!matches(p.type, *it)) {
      return make_error("arguments", "Das Argument " + in_quotes(lower_camel_case(p.name)) + " von " +
                                         in_quotes(command) + " muss " + type_phrase(p.type) + " sein.");
    }
    out[p.name] = *it;
  }
  return out;
}

// A repeated name points the lookup at the newer command, while names() still lists both entries.
void CommandTable::add(Command command) {
  by_name_[command.name] = commands_.size();
  commands_.push_back(std::move(command));
}

bool CommandTable::contains(std::string_view name) const { return by_name_.find(name) != by_name_.end(); }

std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> out;
  for (const auto& c : commands_) out.push_back(c.name);
  return out;
}

Result<Json> CommandTable::call(std::string_view name, const Json& args) const {
  auto it = by_name_.find(name);
  if (it == by_name_.end()) return make_error("unknown_command", "Unbekannter Befehl: " + in_quotes(name) + ".");
  const Command& command = commands_[it->second];
  auto mapped = map_arguments(command.name, command.params, args);
  if (!mapped) return mapped.error();
  // Only exceptions derived from std::exception become "command_failed", with their what() text as
  // the detail.
  try {
    return command.run(*mapped);
  } catch (const std::exception& e) {
    return make_error("command_failed", "Der Befehl " + in_quotes(name) + " ist fehlgeschlagen.", e.what());
  }
}

}  // namespace velkor::desktop
