/*
 * Tests the payment code: exact payloads for several requests, the character-based cut of the
 * name, the refused inputs and the shape of an encoded symbol.
 */
#include "sales/pdf/girocode.h"

#include <gtest/gtest.h>

namespace velkor::sales::pdf {
namespace {

TEST(Girocode, PayloadFieldsInTheirOrder) {
  // In the last case, CR LF in the reference becomes two spaces, because each break character is
  // replaced separately.
  struct Case {
    const char* what;
    TransferRequest request;
    const char* payload;
  } cases[] = {
      {"full",
       {"Nordlicht GmbH", "de89 3704 0044 0532 0130 00", "cobadeffxxx", 11900, "RE-2026-0001"},
       "BCD\n002\n1\nSCT\nCOBADEFFXXX\nNordlicht GmbH\nDE89370400440532013000\nEUR119.00\n\n\nRE-2026-0001"},
      {"no BIC, one cent",
       {"A", "DE89370400440532013000", "", 1, "X"},
       "BCD\n002\n1\nSCT\n\nA\nDE89370400440532013000\nEUR0.01\n\n\nX"},
      {"no reference ends after the amount's empty fields",
       {"A", "DE89370400440532013000", "", 123456, ""},
       "BCD\n002\n1\nSCT\n\nA\nDE89370400440532013000\nEUR1234.56"},
      {"line breaks in a name stay on one line",
       {"Nord\nlicht", "DE89370400440532013000", "", 500, "R\r\n1"},
       "BCD\n002\n1\nSCT\n\nNord licht\nDE89370400440532013000\nEUR5.00\n\n\nR  1"},
  };
  for (const Case& c : cases) {
    auto p = girocode_payload(c.request);
    ASSERT_TRUE(p.ok()) << c.what;
    EXPECT_EQ(*p, c.payload) << c.what;
  }
}

// Each "ä" is two bytes, so a cut at 70 bytes would keep only 35 characters; finding seventy of
// them between line breaks shows that the cut counts characters.
TEST(Girocode, NameIsCutAtSeventyCharactersNotBytes) {
  std::string name;
  for (int i = 0; i < 80; ++i) name += "ä";
  auto p = girocode_payload({name, "DE89370400440532013000", "", 100, "R"});
  ASSERT_TRUE(p.ok());
  std::string seventy;
  for (int i = 0; i < 70; ++i) seventy += "ä";
  EXPECT_NE(p->find("\n" + seventy + "\n"), std::string::npos);
}

TEST(Girocode, RefusesWhatNoBankCouldPay) {
  EXPECT_FALSE(girocode_payload({"", "DE89370400440532013000", "", 100, "R"}).ok());
  // An IBAN of a single space compacts to empty and is refused.
  EXPECT_FALSE(girocode_payload({"A", " ", "", 100, "R"}).ok());
  EXPECT_FALSE(girocode_payload({"A", "DE89370400440532013000", "", 0, "R"}).ok());
  // One cent above the largest allowed amount of 99 999 999 999 cents.
  EXPECT_FALSE(girocode_payload({"A", "DE89370400440532013000", "", 100'000'000'000, "R"}).ok());
}

TEST(Girocode, SymbolIsSquareWithFinderPatterns) {
  auto symbol = qr_symbol("BCD\n002\n1\nSCT\n\nA\nDE89370400440532013000\nEUR1.00");
  ASSERT_TRUE(symbol.ok());
  // 21 modules per side is the smallest QR symbol.
  EXPECT_GE(symbol->size, 21);
  EXPECT_EQ(symbol->dark.size(), static_cast<size_t>(symbol->size * symbol->size));
  // The top-left finder: a dark ring of 7 modules with a light ring inside.
  for (int i = 0; i < 7; ++i) {
    EXPECT_TRUE(symbol->at(i, 0));
    EXPECT_TRUE(symbol->at(0, i));
  }
  // Inside the finder, (1,1) lies on the light ring and (3,3) in the dark centre.
  EXPECT_FALSE(symbol->at(1, 1));
  EXPECT_TRUE(symbol->at(3, 3));
}

}  // namespace
}  // namespace velkor::sales::pdf
