/*
 * Tests parsing and evaluation end to end: each formula is parsed, then computed by a
 * RowEvaluation over an empty RowSheet, so names resolve only from the given values; the checks
 * cover a JSON case table, the error code, the nesting, length and size limits, error texts for
 * broken UTF-8 and random input.
 */
#include "commerce/formula/formula.h"

#include <gtest/gtest.h>

#include <random>

#include "commerce/formula/named_rows.h"
#include "common/case_file.h"
#include "common/decimal/decimal_text.h"

namespace velkor::commerce {
namespace {

// Formula text → value with eleven decimals, or the German error.
std::string run(std::string_view text, const NamedValues& values = {}) {
  auto formula = parse_formula(text);
  if (!formula) return formula.error().message;
  RowSheet no_rows;
  RowEvaluation evaluation(no_rows, values);
  auto value = evaluation.evaluate_formula(*formula);
  // Eleven decimals in German format, e.g. the value 1 prints as "1,00000000000".
  return value ? decimal::format_decimal(*value, 11) : value.error().message;
}

// Each case holds "formel" and either "wert" or "fehler"; its optional "werte" map gives names as
// decimal strings, where null makes a name that has no value.
TEST(Formula, CaseTable) {
  const auto table = velkor::testing::load_cases("server/src/commerce/formula/cases/formulas.json");
  for (const auto& c : table["cases"]) {
    SCOPED_TRACE(c["formel"].get<std::string>());
    NamedValues values;
    if (c.contains("werte"))
      for (const auto& [name, v] : c["werte"].items())
        values.emplace_back(name, v.is_null() ? std::nullopt : decimal::parse_decimal(v.get<std::string>()));
    const std::string expected = c.contains("wert") ? c["wert"].get<std::string>() : c["fehler"].get<std::string>();
    EXPECT_EQ(run(c["formel"].get<std::string>(), values), expected);
  }
}

TEST(Formula, ErrorsCarryTheFormulaCode) {
  EXPECT_EQ(parse_formula("1+").error().code, "FormelFehler");
  RowSheet no_rows;
  RowEvaluation evaluation(no_rows, {});
  EXPECT_EQ(evaluation.evaluate_formula(*parse_formula("1/0")).error().code, "FormelFehler");
}

// Parentheses, function calls and unary minus each count as one level: 200 pass, 201 fail.
TEST(Formula, NestingIsLimitedInsteadOfExhaustingTheStack) {
  auto nested = [](int depth, const std::string& open, const std::string& close) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += open;
    s += "1";
    for (int i = 0; i < depth; ++i) s += close;
    return s;
  };
  EXPECT_EQ(run(nested(200, "(", ")")), "1,00000000000");
  EXPECT_EQ(run(nested(201, "(", ")")), "Die Formel ist zu verschachtelt.");
  EXPECT_EQ(run(nested(200, "abs(", ")")), "1,00000000000");
  EXPECT_EQ(run(nested(201, "summe(", ")")), "Die Formel ist zu verschachtelt.");
  EXPECT_EQ(run(nested(201, "-", "")), "Die Formel ist zu verschachtelt.");
  // 4 000 open parentheses without any close fail on depth, not on the missing parenthesis.
  EXPECT_EQ(run(nested(4000, "(", "")), "Die Formel ist zu verschachtelt.");  // even when unclosed
}

// The loop stops at 9 999 characters holding 5 000 ones; one more "+1" makes 10 001.
TEST(Formula, LengthIsLimitedAndLongFlatSumsWork) {
  std::string sum = "1";
  while (sum.size() < 9998) sum += "+1";
  EXPECT_EQ(run(sum), "5.000,00000000000");
  EXPECT_EQ(run("  " + sum + "  "), "5.000,00000000000");  // surrounding blanks do not count
  EXPECT_EQ(run(sum + "+1"), "Die Formel ist zu lang.");
  // Characters, not bytes: 5 000 umlauts are 10 000 bytes but fit.
  std::string umlauts;
  // 4 999 umlauts plus two brackets are 5 001 characters but 10 000 bytes, so only a byte count
  // would reject them.
  for (int i = 0; i < 4999; ++i) umlauts += "ä";
  EXPECT_EQ(run("[" + umlauts + "]"), "„" + umlauts + "\" kenne ich nicht.");
}

TEST(Formula, HugeValuesFailInsteadOfGrowingWithoutBound) {
  const std::string big(101, '9');
  EXPECT_EQ(run(big), "Die Zahl ist zu groß.");
  EXPECT_NE(run(std::string(100, '9')), "Die Zahl ist zu groß.");
  // Each factor is 10^60 and fits, but the product 10^120 is beyond the limit.
  EXPECT_EQ(run("1" + std::string(60, '0') + "*1" + std::string(60, '0')), "Die Zahl ist zu groß.");
}

// A stray byte and a truncated three-byte sequence show as U+FFFD; a complete four-byte character
// is quoted unchanged.
TEST(Formula, UnknownBytesStayValidText) {
  EXPECT_EQ(run("1 + \xFF"), "Mit „\xEF\xBF\xBD\" kann die Formel nichts anfangen.");
  EXPECT_EQ(run("1 + \xE2\x82"), "Mit „\xEF\xBF\xBD\" kann die Formel nichts anfangen.");
  EXPECT_EQ(run("1 + \xF0\x9F\x98\x80"), "Mit „\xF0\x9F\x98\x80\" kann die Formel nichts anfangen.");
}

TEST(Formula, RandomInputNeverCrashes) {
  const std::string alphabet = "0123456789.,;()+-*/<>=[]abcxyzäß_ \t#€";
  // A fixed seed makes failures repeatable; only the absence of a crash is checked.
  std::mt19937 rng(20260102);
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    const size_t length = rng() % 40;
    for (size_t k = 0; k < length; ++k) text += alphabet[rng() % alphabet.size()];
    (void)run(text, {{"a", decimal::Decimal::from_integer(2)}, {"b", std::nullopt}});
  }
}

}  // namespace
}  // namespace velkor::commerce
