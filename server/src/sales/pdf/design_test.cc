/*
 * Checks resolve_design and resolve_accent against stored JSON layers. The cases cover defaults,
 * clamping and rounding to each value's step, layer precedence, repair of the block order, and the
 * accent fallback chain.
 */
#include "sales/pdf/design.h"

#include <gtest/gtest.h>

namespace velkor::sales::pdf {
namespace {

// Rounding goes to the nearest step: baseSize 11.3 becomes 11.5, density 1.26 becomes 1.25 and
// logoSize 57 becomes 58, while marginX 10.5 has no step and stays. A numeric string such as "12"
// counts as a number, but "abc", true and null take the default.
TEST(Design, DefaultsLimitsAndOddValues) {
  struct Case {
    Json stored;
    double base, heading, density, margin_x, logo;
  } cases[] = {
      {Json::object(), 10.5, 15, 1, 18, 56},
      {{{"marginX", 40}, {"baseSize", "abc"}}, 10.5, 15, 1, 32, 56},
      {{{"baseSize", 3}, {"headingSize", 99}, {"density", 0.1}, {"logoSize", 500}}, 7, 26, 0.8, 18, 120},
      {{{"baseSize", "12"}, {"density", 1.26}, {"logoSize", 57}, {"marginX", 10.5}}, 12, 15, 1.25, 10.5, 58},
      {{{"baseSize", 11.3}, {"headingSize", true}, {"density", nullptr}}, 11.5, 15, 1, 18, 56},
  };
  for (const auto& c : cases) {
    const Design d = resolve_design({c.stored}, false);
    EXPECT_DOUBLE_EQ(d.base_size, c.base) << c.stored.dump();
    EXPECT_DOUBLE_EQ(d.heading_size, c.heading) << c.stored.dump();
    EXPECT_NEAR(d.density, c.density, 1e-9) << c.stored.dump();
    EXPECT_NEAR(d.margin_x, c.margin_x, 1e-9) << c.stored.dump();
    EXPECT_DOUBLE_EQ(d.logo_size, c.logo) << c.stored.dump();
  }
}

// Layers run company, kind, document: the kind's baseSize 12 beats the company's 11, and neither
// the kind's empty accent nor the document's null baseSize replaces what lies below.
TEST(Design, LayersWinInOrderButEmptyValuesNever) {
  const Json company = {{"baseSize", 11}, {"font", "serif"}, {"accent", "#112233"}};
  const Json kind = {{"baseSize", 12}, {"accent", ""}};
  const Json document = {{"baseSize", nullptr}, {"marginY", 25}};
  const Design d = resolve_design({company, kind, document}, false);
  EXPECT_EQ(d.base_size, 12);
  EXPECT_TRUE(d.serif);
  EXPECT_EQ(d.accent, "#112233");
  EXPECT_EQ(d.margin_y, 25);
  EXPECT_TRUE(resolve_design({}, true).serif) << "klassik template makes serif the default";
  EXPECT_FALSE(resolve_design({{{"font", "sans"}}}, true).serif);
  EXPECT_FALSE(resolve_design({{{"font", "comic"}}}, false).serif);
}

// Unknown names, duplicates and non-strings drop out of the order, and the missing default blocks
// follow in default order. hidden keeps only the optional blocks, so items and legal are dropped.
TEST(Design, BlockOrderAndHiddenBlocks) {
  const Design d = resolve_design(
      {{{"blockOrder", {"totals", "bogus", "items", "totals", 7}}, {"hidden", {"items", "intro", "outro", "legal"}}}},
      false);
  const std::vector<std::string> order{"totals", "items", "parties", "fields", "intro", "legal", "payment", "outro"};
  EXPECT_EQ(d.block_order, order);
  EXPECT_EQ(d.hidden, (std::vector<std::string>{"intro", "outro"}));
  EXPECT_FALSE(d.is_hidden("items"));
}

TEST(Design, AccentFallsBackThroughAreaAndCompany) {
  Design d;
  EXPECT_EQ(resolve_accent(d, "#ABCDEF", "#000000"), "#abcdef");
  EXPECT_EQ(resolve_accent(d, nullptr, "123456"), "#123456");
  // Neither "red" nor the five-digit "#12345" is a valid colour, so both fall through to the
  // default.
  EXPECT_EQ(resolve_accent(d, "red", "#12345"), "#6d28d9");
  d = resolve_design({{{"accent", "0a0B0c"}}}, false);
  EXPECT_EQ(resolve_accent(d, "#ffffff", nullptr), "#0a0b0c");
  EXPECT_FALSE(resolve_design({{{"accent", "#12zz56"}}}, false).accent);
}

}  // namespace
}  // namespace velkor::sales::pdf
