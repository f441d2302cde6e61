/*
 * Exercises the HS256 round trip against a fixed clock, and checks that forged and malformed
 * tokens all fail with PGRST301.
 */
#include "platform/auth/jwt.h"

#include <gtest/gtest.h>

#include "common/encoding.h"

namespace velkor::auth {
namespace {

using std::chrono::seconds;
using std::chrono::system_clock;

TEST(Jwt, SignsAndVerifiesWithExpiry) {
  system_clock::time_point now(seconds(1'800'000'000));
  std::string token = sign_hs256(Json{{"sub", "u1"}, {"exp", 1'800'000'060}}, "geheim");
  EXPECT_EQ(verify_hs256(token, "geheim", now).value()["sub"], "u1");
  // 61 seconds after now lies one second past exp, so expiry (PGRST303) is reported rather than a
  // malformed token.
  EXPECT_EQ(verify_hs256(token, "geheim", now + seconds(61)).error().code, "PGRST303");
  EXPECT_EQ(verify_hs256(token, "anders", now).error().code, "PGRST301");
}

TEST(Jwt, RefusesForgedAndMalformedTokens) {
  system_clock::time_point now(seconds(1'800'000'000));
  std::string good = sign_hs256(Json{{"sub", "u1"}, {"role", "authenticated"}}, "k");
  // Cuts the middle (claims) part out of a genuine token so it can be reused under a different
  // header.
  std::string body = good.substr(good.find('.') + 1, good.rfind('.') - good.find('.') - 1);
  std::string none_header = base64url_encode(R"({"alg":"none","typ":"JWT"})");
  std::string forged_claims = base64url_encode(R"({"sub":"u1","role":"service_role"})");
  // The first case keeps the real claims but declares alg none with an empty signature. The second
  // keeps the real header and signature but swaps in claims with a stronger role, so the MAC no
  // longer matches.
  const std::string cases[] = {
      none_header + "." + body + ".",                                                     // algorithm "none"
      good.substr(0, good.find('.') + 1) + forged_claims + good.substr(good.rfind('.')),  // claims swapped
      "a.b",
      "a.b.c.d",
      "!!.??.##",
      "",
  };
  for (const auto& t : cases) EXPECT_EQ(verify_hs256(t, "k", now).error().code, "PGRST301") << t;
}

}  // namespace
}  // namespace velkor::auth
