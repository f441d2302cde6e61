// The local commands that the interface reaches through the command bridge (and
// `velkor-desktop --befehl`). A command has a snake_case name, typed parameters and a
// handler; arguments arrive with lower camelCase names ("inhaltBase64") and are matched
// to the parameters ("inhalt_base64"). Every failure is a German message that the
// interface shows unchanged. The table is filled once at start and then only read:
// call() is thread-safe as long as the handlers are.
#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace velkor::desktop {

// Ordered, so that records keep the field order their commands give them.
using Json = nlohmann::ordered_json;

enum class ArgType { kText, kTextOrNull, kBool, kInteger, kTextList };

struct Param {
  std::string name;  // snake_case
  ArgType type;
};

// Gets the arguments keyed by parameter name, checked against the declared types.
using CommandHandler = std::function<Result<Json>(const Json& args)>;

struct Command {
  std::string name;
  std::vector<Param> params;
  CommandHandler run;
};

// "inhaltBase64" → "inhalt_base64"; snake_case names stay as they are.
std::string snake_case(std::string_view name);
// "inhalt_base64" → "inhaltBase64".
std::string lower_camel_case(std::string_view name);

// Matches bridge arguments to parameters. Answers an object keyed by parameter name;
// a missing text-or-null parameter becomes null, unknown argument names are ignored.
// Errors (code "arguments"): "Die Argumente von „x“ müssen ein Objekt sein.",
// "Für „x“ fehlt das Argument „y“.", "Das Argument „y“ von „x“ muss … sein."
Result<Json> map_arguments(std::string_view command, const std::vector<Param>& params, const Json& args);

class CommandTable {
 public:
  void add(Command command);
  bool contains(std::string_view name) const;
  std::vector<std::string> names() const;  // in table order

  // Runs a command. Error "unknown_command" ("Unbekannter Befehl: „x“.") for a name
  // outside the table, the argument errors above, or the command's own error.
  // A handler that throws answers "Der Befehl „x“ ist fehlgeschlagen." instead of a partial result.
  Result<Json> call(std::string_view name, const Json& args) const;

 private:
  std::vector<Command> commands_;
  std::map<std::string, size_t, std::less<>> by_name_;
};

}  // namespace velkor::desktop
