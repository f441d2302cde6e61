// What the error book lets in: secrets are masked, places before sign-in are the only
// public ones, and the per-address count holds within its window.
#include "core/report_guard.h"

#include <gtest/gtest.h>

namespace velkor::core {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;

TEST(MaskSecrets, TokensKeysAndPasswordsGoIdsAndWordsStay) {
  const std::string jwt = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.dBjftJeZ4CVPmB92K27uhbUJU1p1r_wW1gFWFOEjXk";
  const struct {
    std::string in, out;
  } cases[] = {
      {"Sitzung " + jwt + " abgelaufen", "Sitzung … abgelaufen"},
      {"Authorization: Bearer abc.def-123", "Authorization: Bearer …"},
      {"GET /?einladung=Zx81kQ&x=1 fehlgeschlagen", "GET /?einladung=…&x=1 fehlgeschlagen"},
      {"https://h/auth/v1/verify?token=abc&type=recovery", "https://h/auth/v1/verify?token=…&type=recovery"},
      {R"(body {"email":"a@b.de","passwort":"Geheim \"123\"","x":1})",
       R"(body {"email":"a@b.de","passwort":"…","x":1})"},
      {R"({"refresh_token": "r1"})", R"({"refresh_token": "…"})"},
      {"key sk_live_4eC39HqLyjWDarjtT1zdp7dcABCDEF12 in use", "key … in use"},
      // Left alone: ids, plain words, a stack's file and line, a version.
      {"Zeile 0b9e4c1a-6f7d-4e2b-9a3c-1d2e3f4a5b6c fehlt", "Zeile 0b9e4c1a-6f7d-4e2b-9a3c-1d2e3f4a5b6c fehlt"},
      {"at render (index-CiS1tkff.js:12:3) Fassung 1.0.282+abc1234",
       "at render (index-CiS1tkff.js:12:3) Fassung 1.0.282+abc1234"},
      {"Donaudampfschifffahrtsgesellschaftskapitän verschwunden",
       "Donaudampfschifffahrtsgesellschaftskapitän verschwunden"},
  };
  for (const auto& c : cases) EXPECT_EQ(mask_secrets(c.in), c.out) << c.in;
}

TEST(MaskSecrets, ContextKeysThatSaySecretLoseTheirValues) {
  Json context = {{"grund", "fehler"},
                  {"passwort", "Tannen-Zapfen-2026"},
                  {"Authorization", "Bearer x"},
                  {"tiefer", {{"token", 42}, {"url", "/x?code=abc"}}},
                  {"liste", {"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.sig"}},
                  {"imProgramm", false}};
  EXPECT_EQ(mask_json_secrets(context), (Json{{"grund", "fehler"},
                                              {"passwort", "…"},
                                              {"Authorization", "…"},
                                              {"tiefer", {{"token", "…"}, {"url", "/x?code=…"}}},
                                              {"liste", {"…"}},
                                              {"imProgramm", false}}));
}

TEST(PublicPlaces, OnlyThePagesBeforeSignIn) {
  for (auto p : {"anmeldung/fehlgeschlagen", "turnstile/nicht-verfuegbar", "einladung/fehlgeschlagen",
                 "passwort-neu/fehlgeschlagen", "fenster", "promise", "index-3f9a.js:12", "absturz:SignInPage"})
    EXPECT_TRUE(is_public_report_place(p)) << p;
  for (auto p : {"abfrage:rechnungen", "aenderung:speichern", "anmeldung", "anmeldung/fehlgeschlagen/x",
                 "x.js:", "../../etc.js:1", "absturz:", ""})
    EXPECT_FALSE(is_public_report_place(p)) << p;
}

TEST(AnonymousReportGate, CountsPerAddressAndOverallInFixedWindows) {
  const auto t0 = std::chrono::system_clock::time_point{} + std::chrono::hours(1000);
  AnonymousReportGate gate({.per_address = 3, .overall = 5, .window = minutes(10)});
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(gate.admit("10.0.0.1", t0 + seconds(i)));
  EXPECT_FALSE(gate.admit("10.0.0.1", t0 + seconds(3)));  // this address is through
  EXPECT_TRUE(gate.admit("10.0.0.2", t0 + seconds(4)));   // another one is not
  EXPECT_TRUE(gate.admit("10.0.0.3", t0 + seconds(5)));
  EXPECT_FALSE(gate.admit("10.0.0.2", t0 + seconds(6)));  // all together are through
  EXPECT_FALSE(gate.admit("10.0.0.4", t0 + minutes(9)));
  EXPECT_TRUE(gate.admit("10.0.0.1", t0 + minutes(10)));  // new windows
}

TEST(AnonymousReportGate, RemembersABoundedNumberOfAddresses) {
  const auto t0 = std::chrono::system_clock::time_point{} + std::chrono::hours(1000);
  AnonymousReportGate gate({.per_address = 10, .overall = 100, .window = minutes(10), .max_addresses = 2});
  EXPECT_TRUE(gate.admit("10.0.0.1", t0));
  EXPECT_TRUE(gate.admit("10.0.0.2", t0 + minutes(5)));
  EXPECT_FALSE(gate.admit("10.0.0.3", t0 + minutes(6)));  // two live windows fill the memory
  EXPECT_TRUE(gate.admit("10.0.0.3", t0 + minutes(10)));  // the first one's window is over
  EXPECT_TRUE(gate.admit("10.0.0.2", t0 + minutes(11)));  // still remembered, still counted
}

}  // namespace
}  // namespace velkor::core
