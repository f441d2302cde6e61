// The master password's Argon2id at the vault's parameters, through libsodium as the
// page's library runs it, against vectors of the reference implementation.
#include <gtest/gtest.h>
#include <sodium.h>

#include "common/case_file.h"
#include "common/encoding.h"

namespace velkor::vault {
namespace {

TEST(VaultArgon2id, LibsodiumMatchesTheReferenceVectors) {
  ASSERT_GE(sodium_init(), 0);
  const nlohmann::json doc = testing::load_cases("common/cases/vault_argon2id.json");
  ASSERT_EQ(doc["p"], 1) << "libsodium derives with one lane only";
  for (const auto& c : doc["cases"]) {
    std::string password = c["passwort"];
    std::string salt = *base64_decode(c["salt_base64"].get<std::string>());
    ASSERT_EQ(salt.size(), crypto_pwhash_SALTBYTES);
    unsigned char out[64];
    ASSERT_EQ(crypto_pwhash(out, sizeof out, password.data(), password.size(),
                            reinterpret_cast<const unsigned char*>(salt.data()), doc["t"].get<unsigned long long>(),
                            doc["m"].get<size_t>() * 1024, crypto_pwhash_ALG_ARGON2ID13),
              0);
    EXPECT_EQ(hex_encode(std::string_view(reinterpret_cast<const char*>(out), sizeof out)), c["hash_hex"]) << password;
  }
}

}  // namespace
}  // namespace velkor::vault
