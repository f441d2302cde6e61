/*
 * Checks both entry points end to end. formel_auswerten must turn valid requests into a value or a
 * formula error and malformed requests into German messages. formel_command must print one line
 * and return the exit codes 0, 1 and 2.
 */
#include "commerce/formula_function.h"

#include <gtest/gtest.h>

#include <sstream>

namespace velkor::commerce {
namespace {

using nlohmann::json;

TEST(FormelAuswerten, AnswersValueOrError) {
  const json request = {
      {"zeilen", {{"Einkauf", "5,152133333 * Menge"}, {"Marge", "runde(Einkauf * 0,25; 2)"}, {"A", "B"}, {"B", "A"}}},
      {"werte", {{"menge", "1000"}, {"punkt", "1.000"}, {"leer", ""}, {"zahl", 2.5}, {"nichts", nullptr}}},
      {"ziel", "marge"}};
  // Einkauf = 5,152133333 * 1000 = 5152,133333, and Marge = runde(1288,03333325; 2) = 1288,03,
  // printed with eleven decimals.
  EXPECT_EQ(formel_auswerten(request), (json{{"wert", "1.288,03000000000"}}));

  json other = request;
  other["ziel"] = "A";
  // A and B refer to each other, and the cycle is entered through A.
  EXPECT_EQ(formel_auswerten(other), (json{{"fehler", "Ringbezug über „A\"."}}));
  other["ziel"] = "zahl";
  EXPECT_EQ(formel_auswerten(other), (json{{"wert", "2,50000000000"}}));
  other["ziel"] = "leer";
  // The empty value text was stored as a name without a value.
  EXPECT_EQ(formel_auswerten(other), (json{{"fehler", "„leer\" hat keinen Wert."}}));
  other["ziel"] = "punkt";  // "1.000" without a comma is one, not a thousand
  EXPECT_EQ(formel_auswerten(other), (json{{"wert", "1,00000000000"}}));
  // "zeilen" and "werte" may both be absent.
  EXPECT_EQ(formel_auswerten(json{{"ziel", "x"}}), (json{{"fehler", "„x\" kenne ich nicht."}}));
}

TEST(FormelAuswerten, MalformedRequestsAnswerInGerman) {
  struct Case {
    json request;
    const char* fehler;
  } cases[] = {
      {json::array(), "Die Anfrage ist kein JSON-Objekt."},
      {json{{"zeilen", json::object()}}, "Feld „ziel“ fehlt."},
      {json{{"ziel", ""}}, "Feld „ziel“ ist leer."},
      {json{{"ziel", 3}}, "Feld „ziel“ ist kein Text."},
      {json{{"ziel", "a"}, {"zeilen", "a=1"}}, "Feld „zeilen“ ist kein Objekt."},
      {json{{"ziel", "a"}, {"zeilen", {{"a", 1}}}}, "Feld „zeilen“: Die Formel für „a“ ist kein Text."},
      {json{{"ziel", "a"}, {"werte", json::array()}}, "Feld „werte“ ist kein Objekt."},
      {json{{"ziel", "a"}, {"werte", {{"a", true}}}}, "Feld „werte“: Der Wert für „a“ ist keine Zahl."},
  };
  // "ziel" is checked first, so a request that has "zeilen" but no "ziel" reports the missing
  // "ziel".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.dump());
    EXPECT_EQ(formel_auswerten(c.request), (json{{"fehler", c.fehler}}));
  }
}

TEST(FormelCommand, PrintsValueOrErrorWithExitCodes) {
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* out;
  } cases[] = {
      {{"=runde(2,5;0)"}, 0, "3,00000000000\n"},
      {{"umsatz * [Satz]", "Umsatz=1.000,50", "satz=0,19"}, 0, "190,09500000000\n"},
      {{"wenn(1)"}, 1, "wenn(…) braucht eine Bedingung und einen Wert.\n"},
      {{"x + 1", "x="}, 1, "„x\" hat keinen Wert.\n"},
      {{}, 2, "Aufruf: velkor-server formel 'FORMEL' [NAME=WERT …]\n"},
      {{"1", "ohne-gleichheitszeichen"}, 2, "Aufruf: velkor-server formel 'FORMEL' [NAME=WERT …]\n"},
  };
  // The second case computes 1.000,50 * 0,19 = 190,095, and [Satz] finds "satz" regardless of
  // case. The fourth case passes "x=", which leaves x without a value.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    std::ostringstream out;
    EXPECT_EQ(formel_command(c.args, out), c.code);
    EXPECT_EQ(out.str(), c.out);
  }
}

}  // namespace
}  // namespace velkor::commerce
