// The formula language's error texts, in one place because the lexer, parser,
// evaluator and the named rows share them. Every error carries the code
// "FormelFehler" (callers tell formula failures apart by it) and a detail naming
// the kind for the log. Pure functions; thread-safe.
#pragma once

#include <string_view>

#include "common/result.h"

namespace velkor::commerce::formula_errors {

inline constexpr std::string_view kCode = "FormelFehler";

Error empty_formula();                            // Die Formel ist leer.
Error too_long();                                 // Die Formel ist zu lang.
Error too_deep();                                 // Die Formel ist zu verschachtelt.
Error unclosed_bracket();                         // Eine eckige Klammer wurde nicht geschlossen.
Error not_a_number(std::string_view text);        // „1,2,3" ist keine Zahl.
Error unknown_character(std::string_view c);      // Mit „#" kann die Formel nichts anfangen.
Error missing_parenthesis();                      // Es fehlt eine schliessende Klammer.
Error ends_early();                               // Die Formel hört mitten drin auf.
Error trailing_tokens();                          // Nach dem Ende der Rechnung steht noch etwas.
Error operand_expected();                         // Hier war eine Zahl oder ein Name erwartet.
Error division_by_zero();                         // Geteilt durch null.
Error number_too_large();                         // Die Zahl ist zu groß.
Error unknown_name(std::string_view name);        // „x" kenne ich nicht.
Error name_without_value(std::string_view name);  // „x" hat keinen Wert.
Error unknown_function(std::string_view name);    // Die Funktion „x" gibt es nicht.
Error wenn_needs_arguments();                     // wenn(…) braucht eine Bedingung und einen Wert.
Error cycle(std::string_view name);               // Ringbezug über „x".

}  // namespace velkor::commerce::formula_errors
