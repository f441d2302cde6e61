#include "ai/address_guard.h"

#include <gtest/gtest.h>

namespace velkor::ai {
namespace {

TEST(AddressGuard, SpecialAddresses) {
  struct Case {
    const char* address;
    bool special;
  };
  const Case cases[] = {
      {"127.0.0.1", true},
      {"10.1.2.3", true},
      {"172.16.0.1", true},
      {"172.32.0.1", false},
      {"192.168.1.1", true},
      {"169.254.169.254", true},
      {"100.64.0.1", true},
      {"0.0.0.0", true},
      {"224.0.0.1", true},
      {"255.255.255.255", true},
      {"8.8.8.8", false},
      {"::1", true},
      {"::", true},
      {"fe80::1", true},
      {"fd00::1", true},
      {"::ffff:127.0.0.1", true},
      {"::ffff:8.8.8.8", false},
      {"64:ff9b::a9fe:a9fe", true},
      {"2002:7f00:1::", true},
      {"2001:db8::1", true},
      {"2a00:1450:4001::1", false},
      {"kein-ip", true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_special_address(c.address), c.special) << c.address;
}

TEST(AddressGuard, UrlFormAndResolution) {
  EXPECT_FALSE(check_url_form("ftp://server/"));
  EXPECT_FALSE(check_url_form("http://nutzer:geheim@server/"));
  EXPECT_FALSE(check_url_form("kein url"));
  EXPECT_TRUE(check_url_form("https://ki.example.org:11434"));

  // Loopback by name or address is refused unless the operator allows it; the call
  // then goes to the resolved address.
  EXPECT_FALSE(check_server_url("http://127.0.0.1:11434", {}));
  EXPECT_FALSE(check_server_url("http://localhost:11434", {}));
  EXPECT_FALSE(check_server_url("http://[::1]:11434", {}));
  auto allowed = check_server_url("http://localhost:11434/", {"localhost"});
  ASSERT_TRUE(allowed);
  EXPECT_EQ(allowed->url, "http://localhost:11434");
  EXPECT_TRUE(allowed->address == "127.0.0.1" || allowed->address == "::1") << allowed->address;
  EXPECT_TRUE(check_server_url("http://127.0.0.1:11434", {"127.0.0.1"}));
}

}  // namespace
}  // namespace velkor::ai
