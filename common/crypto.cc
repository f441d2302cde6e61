/*
 * Wraps OpenSSL's EVP, HMAC and RAND calls, working on std::string byte buffers. SHA-1 and SHA-256
 * share one digest helper. The AES-GCM pair writes and reads ciphertext followed by a 16-byte tag,
 * with wrong sizes mapped to crypto_key and failed verification mapped to crypto_auth. random_uuid
 * is built on random_bytes.
 */
#include "common/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "common/encoding.h"

namespace velkor {
namespace {

// These overloads reinterpret the string's storage for OpenSSL's unsigned-char parameters without
// copying it.
const unsigned char* bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }
unsigned char* bytes(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

std::string digest(const EVP_MD* md, std::string_view data) {
  // The buffer is sized to the algorithm's output length, then trimmed to the length EVP reports
  // writing.
  std::string out(static_cast<size_t>(EVP_MD_get_size(md)), '\0');
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), bytes(out), &len, md, nullptr);
  out.resize(len);
  return out;
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;
constexpr size_t kTagSize = 16;

Error key_error() {
  return make_error("crypto_key", "Interner Fehler bei der Verschlüsselung.",
                    "AES-256-GCM needs a 32-byte key and 12-byte nonce");
}

}  // namespace

std::string sha1(std::string_view data) { return digest(EVP_sha1(), data); }
std::string sha256(std::string_view data) { return digest(EVP_sha256(), data); }

std::string hmac_sha256(std::string_view key, std::string_view data) {
  // Sized to the 32-byte SHA-256 output. The key length is cast to int to fit HMAC's signature.
  std::string out(32, '\0');
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), bytes(data), data.size(), bytes(out), &len);
  out.resize(len);
  return out;
}

bool constant_time_equal(std::string_view a, std::string_view b) {
  // Lengths are compared directly, so only the byte contents are compared in constant time.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string random_bytes(size_t n) {
  std::string out(n, '\0');
  // For n == 0 the call is skipped and an empty string is returned.
  if (n > 0 && RAND_bytes(bytes(out), static_cast<int>(n)) != 1) {
    std::fputs("velkor: Zufallszahlen nicht verfügbar\n", stderr);
    std::abort();
  }
  return out;
}

std::string random_uuid() {
  std::string b = random_bytes(16);
  // Sets the high nibble of byte 6 to 4 (the version) and the top two bits of byte 8 to 10 (the
  // variant). After hex encoding, this puts '4' at index 14 and one of 8, 9, a or b at index 19.
  b[6] = static_cast<char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<char>((b[8] & 0x3F) | 0x80);
  std::string h = hex_encode(b);
  // Groups the 32 hex digits as 8-4-4-4-12.
  return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20);
}

Result<std::string> aes256gcm_encrypt(std::string_view key, std::string_view nonce, std::string_view plaintext,
                                      std::string_view associated_data) {
  if (key.size() != 32 || nonce.size() != 12) return key_error();
  CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  // Room for the ciphertext, which is as long as the plaintext in GCM, plus the tag.
  std::string out(plaintext.size() + kTagSize, '\0');
  int len = 0, total = 0;
  bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytes(key), bytes(nonce)) == 1;
  // Associated data is passed with a null output buffer and must go in before the plaintext. Empty
  // associated data is skipped.
  if (ok && !associated_data.empty())
    ok = EVP_EncryptUpdate(ctx.get(), nullptr, &len, bytes(associated_data),
                           static_cast<int>(associated_data.size())) == 1;
  ok = ok && EVP_EncryptUpdate(ctx.get(), bytes(out), &len, bytes(plaintext), static_cast<int>(plaintext.size())) == 1;
  total = len;
  ok = ok && EVP_EncryptFinal_ex(ctx.get(), bytes(out) + total, &len) == 1;
  total += len;
  // The tag is written directly after the encrypted bytes, at offset total.
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, bytes(out) + total) == 1;
  if (!ok) return make_error("crypto_internal", "Interner Fehler bei der Verschlüsselung.", "EVP encrypt failed");
  out.resize(static_cast<size_t>(total) + kTagSize);
  return out;
}

Result<std::string> aes256gcm_decrypt(std::string_view key, std::string_view nonce, std::string_view ciphertext_and_tag,
                                      std::string_view associated_data) {
  if (key.size() != 32 || nonce.size() != 12) return key_error();
  Error auth =
      make_error("crypto_auth", "Die Daten sind beschädigt oder der Schlüssel passt nicht.", "GCM tag mismatch");
  // Input shorter than a tag cannot be valid, so it gets the same crypto_auth error as a tag
  // mismatch.
  if (ciphertext_and_tag.size() < kTagSize) return auth;
  std::string_view cipher = ciphertext_and_tag.substr(0, ciphertext_and_tag.size() - kTagSize);
  std::string tag(ciphertext_and_tag.substr(cipher.size()));
  CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  std::string out(cipher.size(), '\0');
  int len = 0, total = 0;
  bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytes(key), bytes(nonce)) == 1;
  if (ok && !associated_data.empty())
    ok = EVP_DecryptUpdate(ctx.get(), nullptr, &len, bytes(associated_data),
                           static_cast<int>(associated_data.size())) == 1;
  ok = ok && EVP_DecryptUpdate(ctx.get(), bytes(out), &len, bytes(cipher), static_cast<int>(cipher.size())) == 1;
  total = len;
  // The expected tag must be set before DecryptFinal_ex, which performs the verification. On
  // failure only the error is returned, never the partial plaintext.
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1;
  if (!ok || EVP_DecryptFinal_ex(ctx.get(), bytes(out) + total, &len) != 1) return auth;
  out.resize(static_cast<size_t>(total + len));
  return out;
}

}  // namespace velkor
