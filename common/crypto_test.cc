/*
 * Checks the hashes, HMAC and AES-GCM against fixed known-answer vectors. Random keys and nonces
 * are checked by round trip and by rejection of tampered data, wrong associated data, wrong keys
 * and bad sizes. UUIDs are checked for shape and distinctness.
 */
#include "common/crypto.h"

#include <gtest/gtest.h>

#include <set>

#include "common/encoding.h"

namespace velkor {
namespace {

TEST(Crypto, HashKnownAnswers) {
  EXPECT_EQ(hex_encode(sha1("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(hex_encode(sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hex_encode(sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Crypto, HmacSha256Rfc4231) {
  EXPECT_EQ(hex_encode(hmac_sha256(std::string(20, '\x0b'), "Hi There")),
            "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
  EXPECT_EQ(hex_encode(hmac_sha256("Jefe", "what do ya want for nothing?")),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(Crypto, AesGcmKnownAnswerAndRoundTrip) {
  // NIST GCM test case 13/14 family: zero key, zero nonce, one zero block.
  std::string key(32, '\0'), nonce(12, '\0');
  auto sealed = aes256gcm_encrypt(key, nonce, std::string(16, '\0'));
  ASSERT_TRUE(sealed.ok());
  // 64 hex digits: 16 bytes of ciphertext followed by the 16-byte tag.
  EXPECT_EQ(hex_encode(*sealed), "cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919");
  EXPECT_EQ(aes256gcm_decrypt(key, nonce, *sealed).value(), std::string(16, '\0'));

  std::string k = random_bytes(32), n = random_bytes(12);
  auto c = aes256gcm_encrypt(k, n, "Geheimnis äöü", "kontext");
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(aes256gcm_decrypt(k, n, *c, "kontext").value(), "Geheimnis äöü");
}

TEST(Crypto, AesGcmRefusesTamperingWrongKeysAndBadSizes) {
  std::string k = random_bytes(32), n = random_bytes(12);
  std::string c = aes256gcm_encrypt(k, n, "Betrag 100", "a").value();
  std::string flipped = c;
  // Flipping one ciphertext bit must make tag verification fail.
  flipped[0] ^= 1;
  EXPECT_EQ(aes256gcm_decrypt(k, n, flipped, "a").error().code, "crypto_auth");
  // The same sealed text under different associated data must also fail.
  EXPECT_EQ(aes256gcm_decrypt(k, n, c, "b").error().code, "crypto_auth");
  EXPECT_EQ(aes256gcm_decrypt(random_bytes(32), n, c, "a").error().code, "crypto_auth");
  // Five bytes is shorter than a tag, so the length guard answers before any decryption.
  EXPECT_EQ(aes256gcm_decrypt(k, n, "short", "a").error().code, "crypto_auth");
  // A 16-byte key or an 8-byte nonce is refused as crypto_key before any cipher work.
  EXPECT_EQ(aes256gcm_encrypt(std::string(16, 'k'), n, "x").error().code, "crypto_key");
  EXPECT_EQ(aes256gcm_encrypt(k, std::string(8, 'n'), "x").error().code, "crypto_key");
}

TEST(Crypto, RandomUuidsAreVersion4AndDistinct) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    std::string u = random_uuid();
    ASSERT_EQ(u.size(), 36u);
    // Index 14 is the first digit of the third group, which holds the version. Index 19 is the
    // first digit of the fourth group, which holds the variant.
    EXPECT_EQ(u[14], '4');
    EXPECT_NE(std::string("89ab").find(u[19]), std::string::npos);
    seen.insert(u);
  }
  EXPECT_EQ(seen.size(), 100u);
  EXPECT_TRUE(constant_time_equal("abc", "abc"));
  EXPECT_FALSE(constant_time_equal("abc", "abd"));
  // Inputs of different lengths are unequal without any byte comparison.
  EXPECT_FALSE(constant_time_equal("abc", "ab"));
}

}  // namespace
}  // namespace velkor
