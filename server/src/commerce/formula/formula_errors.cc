/*
 * Builds every formula error through one helper, so each carries the code kCode, a German message
 * for the user and a short kind word as its detail; a name, number or character inside a message
 * is set between the low and upright quotes of quoted().
 */
#include "commerce/formula/formula_errors.h"

#include <string>

namespace velkor::commerce::formula_errors {
namespace {

// Turns the code and kind views into strings for make_error; the message is moved in.
Error make(std::string message, std::string_view kind) {
  return make_error(std::string(kCode), std::move(message), std::string(kind));
}

// Names and texts are quoted with a low opening and an upright closing quote.
std::string quoted(std::string_view s) { return "„" + std::string(s) + "\""; }

}  // namespace

Error empty_formula() { return make("Die Formel ist leer.", "empty"); }
Error too_long() { return make("Die Formel ist zu lang.", "too_long"); }
Error too_deep() { return make("Die Formel ist zu verschachtelt.", "too_deep"); }
Error unclosed_bracket() { return make("Eine eckige Klammer wurde nicht geschlossen.", "unclosed_bracket"); }
// Quotes the number text exactly as the lexer scanned it, digits, dots and commas included, so the
// user sees which run failed.
Error not_a_number(std::string_view text) { return make(quoted(text) + " ist keine Zahl.", "not_a_number"); }
// The lexer passes this character already made valid UTF-8, so the message stays valid text.
Error unknown_character(std::string_view c) {
  return make("Mit " + quoted(c) + " kann die Formel nichts anfangen.", "unknown_character");
}
Error missing_parenthesis() { return make("Es fehlt eine schliessende Klammer.", "missing_parenthesis"); }
Error ends_early() { return make("Die Formel hört mitten drin auf.", "ends_early"); }
Error trailing_tokens() { return make("Nach dem Ende der Rechnung steht noch etwas.", "trailing_tokens"); }
Error operand_expected() { return make("Hier war eine Zahl oder ein Name erwartet.", "operand_expected"); }
Error division_by_zero() { return make("Geteilt durch null.", "division_by_zero"); }
Error number_too_large() { return make("Die Zahl ist zu groß.", "number_too_large"); }
Error unknown_name(std::string_view name) { return make(quoted(name) + " kenne ich nicht.", "unknown_name"); }
Error name_without_value(std::string_view name) {
  return make(quoted(name) + " hat keinen Wert.", "name_without_value");
}
Error unknown_function(std::string_view name) {
  return make("Die Funktion " + quoted(name) + " gibt es nicht.", "unknown_function");
}
Error wenn_needs_arguments() { return make("wenn(…) braucht eine Bedingung und einen Wert.", "wenn_arguments"); }
// A reference cycle, worded with whatever row or cell name the caller passes, as „C1" in the grid
// tests.
Error cycle(std::string_view name) { return make("Ringbezug über " + quoted(name) + ".", "cycle"); }

}  // namespace velkor::commerce::formula_errors
