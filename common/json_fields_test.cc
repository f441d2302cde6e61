/*
 * Pins the exact codes and German messages of the field readers. It covers numbers given as
 * numbers or as text, null and absent fields, empty and wrong-typed values, fractions where an
 * integer is needed, cents, texts, optional fields, and malformed JSON.
 */
#include "common/json_fields.h"

#include <gtest/gtest.h>

namespace velkor {
namespace {

TEST(JsonFields, StrictNumbersNameTheField) {
  // Each field exercises one case: a number, numeric text, null, empty text, non-numeric text, a
  // boolean and a whole number.
  Json row = Json::parse(R"({"a": 12.5, "b": "7.25", "c": null, "d": "", "e": "x", "f": true, "g": 3})");
  EXPECT_EQ(require_number(row, "a").value(), 12.5);
  EXPECT_EQ(require_number(row, "b").value(), 7.25);
  struct Case {
    const char* field;
    const char* code;
    const char* message;
  } failures[] = {
      {"c", "field_missing", "Feld „c“ fehlt."},
      {"zz", "field_missing", "Feld „zz“ fehlt."},
      {"d", "field_empty", "Feld „d“ ist leer."},
      {"e", "field_not_numeric", "Feld „e“ ist keine Zahl: x"},
      {"f", "field_not_numeric", "Feld „f“ ist keine Zahl: true"},
  };
  for (const auto& f : failures) {
    // The loop checks both the code and the full message, so any change in wording shows up here.
    auto r = require_number(row, f.field);
    ASSERT_FALSE(r.ok()) << f.field;
    EXPECT_EQ(r.error().code, f.code);
    EXPECT_EQ(r.error().message, f.message);
  }
  EXPECT_EQ(require_integer(row, "g").value(), 3);
  // The fraction in the message is written as JavaScript would write the number.
  EXPECT_EQ(require_integer(row, "a").error().message, "Feld „a“ ist keine ganze Zahl: 12.5");
  // A top-level array has no fields, so even an existing-looking name is missing.
  EXPECT_EQ(require_number(Json::array(), "a").error().code, "field_missing");
}

TEST(JsonFields, CentsAndTexts) {
  Json row = Json::parse(R"({"net_cents": 1999, "bad_cents": 19.5, "name": "Müller", "empty": "", "num": 5})");
  EXPECT_EQ(require_cents(row, "net_cents")->value(), 1999);
  // This message comes from the cents guard and does not name the field.
  EXPECT_EQ(require_cents(row, "bad_cents").error().message, "Cent-Beträge müssen ganzzahlig sein, erhalten: 19.5");
  EXPECT_EQ(require_text(row, "name").value(), "Müller");
  EXPECT_EQ(require_text(row, "empty").error().code, "field_empty");
  EXPECT_EQ(require_text(row, "num").error().code, "field_not_text");
}

TEST(JsonFields, ParseReportsMalformedText) {
  EXPECT_TRUE(parse_json(R"({"a": [1, 2]})").ok());
  EXPECT_EQ(parse_json("{\"a\": ").error().code, "json_malformed");
}

TEST(OptionalFields, AbsentTakesTheFallbackAWrongTypeNamesTheField) {
  // Each entry sets up one optional case: text, non-numeric text, a number, a boolean and null.
  const Json body = {{"muster", "ja"}, {"skala", "groß"}, {"bereich", 3}, {"an", true}, {"leer", nullptr}};
  EXPECT_EQ(optional_flag(body, "fehlt", true).value(), true);
  // null counts as absent, so the default fallback false applies.
  EXPECT_EQ(optional_flag(body, "leer").value(), false);
  EXPECT_EQ(optional_flag(body, "an").value(), true);
  EXPECT_EQ(optional_flag(body, "muster").error().message, "Feld „muster“ muss wahr oder falsch sein.");
  EXPECT_EQ(optional_string(body, "fehlt").value(), "");
  EXPECT_EQ(optional_string(body, "bereich").error().message, "Feld „bereich“ ist kein Text.");
  EXPECT_FALSE(optional_number(body, "fehlt").value().has_value());
  // An integer is returned as the double 3.0.
  EXPECT_EQ(optional_number(body, "bereich").value(), 3.0);
  EXPECT_EQ(optional_number(body, "skala").error().code, "field_not_numeric");
  // A body that is no object at all has none of the fields.
  EXPECT_EQ(optional_flag(Json::array(), "muster", true).value(), true);
}

}  // namespace
}  // namespace velkor
