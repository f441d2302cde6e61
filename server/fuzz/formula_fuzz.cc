// libFuzzer target: any bytes as a formula, parsed and computed against a few
// rows that refer to each other and to the formula's own row. Finds crashes,
// hangs and sanitizer reports; the results themselves are not checked.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "commerce/formula/formula.h"
#include "commerce/formula/grid.h"
#include "commerce/formula/named_rows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velkor::commerce;
  using namespace velkor::decimal;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  RowSheet sheet;
  sheet.add_formula("x", text);
  sheet.add_formula("a", "[x] * 2 + b");
  sheet.add_formula("b", "wenn(x > 1; a; 3,5)");
  sheet.add_value("leer", std::nullopt);
  RowEvaluation evaluation(sheet, {{"umsatz", Decimal::from_integer(1000)}});
  (void)evaluation.value_of("a");
  (void)evaluation.value_of("x");

  (void)evaluate_grid({{"A1", "=" + std::string(text)}, {"B2", "7"}, {"C3", "=A1*B2"}}, "C3");
  return 0;
}
