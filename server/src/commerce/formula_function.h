// The formula calculator as the interface and support reach it: the server function
// "formel-auswerten" and the command "velkor-server formel". Plain functions over
// values, no transport; thread-safe.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

namespace velkor::commerce {

// Request {"zeilen": {name: formula}, "werte": {name: number text}, "ziel": name}.
// "zeilen" and "werte" may be missing; a value may also be a JSON number or null
// (no value). Answers {"wert": "5.152,13333000000"} (German, eleven decimals) or
// {"fehler": German text}: a formula error, or what is wrong with the request.
// Never throws.
nlohmann::json formel_auswerten(const nlohmann::json& request);

// `velkor-server formel 'FORMEL' [NAME=WERT …]`; `args` are the words after "formel".
// Prints the value with eleven decimals or the German error, one line on `out`.
// Returns 0 for a value, 1 for an error and 2 (after a usage line) for bad usage.
int formel_command(const std::vector<std::string>& args, std::ostream& out);

}  // namespace velkor::commerce
