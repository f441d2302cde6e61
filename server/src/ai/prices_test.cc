/*
 * Checks the price lookup for a stored model, a class estimate and a zero-priced model, and the
 * euro text that budget.h formats from ten-thousandths.
 */
#include "ai/prices.h"

#include <gtest/gtest.h>

#include "ai/budget.h"

namespace velkor::ai {
namespace {

TEST(Prices, KnownModelsAndEstimates) {
  // gpt-4o-mini: 0.14 € / 0.55 € per million tokens → 1M in = 1400, 1M out = 5500 ten-thousandths.
  auto known = cost_of("gpt-4o-mini", "fast", 1'000'000, 1'000'000);
  EXPECT_EQ(known.micro, 6900);
  EXPECT_FALSE(known.estimated);
  auto unknown = cost_of("irgendein-modell", "smart", 1'000'000, 0);
  // A million input tokens with no output give the smart class's input price alone.
  EXPECT_EQ(unknown.micro, 30000);
  EXPECT_TRUE(unknown.estimated);
  EXPECT_EQ(cost_of("llama3.2", "fast", 5000, 5000).micro, 0);  // own server
}

TEST(Prices, EuroText) {
  struct Case {
    int64_t micro;
    const char* text;
  };
  // Below one cent four decimals are kept, from one cent on two, with "." for thousands: 123456789
  // is 12 345.6789 €, rounded to "12.345,68 €".
  const Case cases[] = {{0, "0,00 €"},   {50, "0,0050 €"},    {99, "0,0099 €"},
                        {100, "0,01 €"}, {125000, "12,50 €"}, {123456789, "12.345,68 €"}};
  for (const auto& c : cases) EXPECT_EQ(euro_text(c.micro), c.text) << c.micro;
}

}  // namespace
}  // namespace velkor::ai
