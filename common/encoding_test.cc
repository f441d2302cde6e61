/*
 * Checks each codec in three ways: known answers, rejection of malformed text, and lossless round
 * trips of every byte value. It also checks that the URL variant changes only the two alphabet
 * characters and the padding, and that markup escaping changes only four characters.
 */
#include "common/encoding.h"

#include <gtest/gtest.h>

namespace velkor {
namespace {

TEST(Encoding, Base64KnownAnswers) {
  // RFC 4648 test vectors.
  std::pair<std::string, std::string> vectors[] = {{"", ""},
                                                   {"f", "Zg=="},
                                                   {"fo", "Zm8="},
                                                   {"foo", "Zm9v"},
                                                   {"foob", "Zm9vYg=="},
                                                   {"fooba", "Zm9vYmE="},
                                                   {"foobar", "Zm9vYmFy"}};
  for (const auto& [plain, coded] : vectors) {
    EXPECT_EQ(base64_encode(plain), coded);
    EXPECT_EQ(base64_decode(coded), plain);
  }
}

TEST(Encoding, Base64UrlUsesUrlAlphabetWithoutPadding) {
  // These three bytes split into the 6-bit groups 62, 63, 62, 63, the only two values whose
  // characters differ between the alphabets ('+' and '/' against '-' and '_').
  std::string bytes = "\xFB\xFF\xBF";
  EXPECT_EQ(base64_encode(bytes), "+/+/");
  EXPECT_EQ(base64url_encode(bytes), "-_-_");
  EXPECT_EQ(base64url_encode("f"), "Zg");
  EXPECT_EQ(base64url_decode("Zg"), "f");
  // The URL decoder takes the text with or without padding, so both forms give the same byte.
  EXPECT_EQ(base64url_decode("Zg=="), "f");
}

TEST(Encoding, DecodersRejectBadInput) {
  // Each input breaks one rule: a length not a multiple of four, excess padding, a character
  // outside the alphabet, or stray bits below the last whole byte ("Zh==" differs from the valid
  // "Zg==" only there).
  for (std::string bad : {"Zg", "Z===", "Zm9v!", "Zh==", "+/+", "Zm9vY"}) EXPECT_FALSE(base64_decode(bad)) << bad;
  for (std::string bad : {"+/", "Z", "Zh", "a=b"}) EXPECT_FALSE(base64url_decode(bad)) << bad;
  for (std::string bad : {"abc", "zz", "0x"}) EXPECT_FALSE(hex_decode(bad)) << bad;
}

TEST(Encoding, HexRoundTrip) {
  std::string all;
  // Every byte value from 0 to 255 appears once, so the round trips below cover every possible
  // input byte.
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  EXPECT_EQ(hex_encode("\x01\xAB\xFF"), "01abff");
  EXPECT_EQ(hex_decode("01ABff"), "\x01\xAB\xFF");
  EXPECT_EQ(hex_decode(hex_encode(all)), all);
  EXPECT_EQ(base64_decode(base64_encode(all)), all);
  EXPECT_EQ(base64url_decode(base64url_encode(all)), all);
}

TEST(Encoding, MarkupEscapeLeavesNoTagOrAttributeOpen) {
  // The single quote and the non-ASCII letters pass through unchanged; only &, <, > and the double
  // quote are rewritten.
  EXPECT_EQ(markup_escape(R"(Müller & <Söhne> "GmbH" 'x')"), "Müller &amp; &lt;Söhne&gt; &quot;GmbH&quot; 'x'");
  EXPECT_EQ(markup_escape(""), "");
}

}  // namespace
}  // namespace velkor
