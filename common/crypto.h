// Hashes, message authentication, authenticated encryption and secure randomness on
// OpenSSL 3. Byte strings are std::string of raw bytes (hex_encode for display).
// All functions are thread-safe; random bytes come from the operating system's CSPRNG.
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

namespace velkor {

std::string sha1(std::string_view data);                               // 20 bytes
std::string sha256(std::string_view data);                             // 32 bytes
std::string hmac_sha256(std::string_view key, std::string_view data);  // 32 bytes

// Compares two byte strings in time that does not depend on where they differ.
bool constant_time_equal(std::string_view a, std::string_view b);

// n bytes from the CSPRNG. Aborts the process if the system cannot supply them:
// continuing with weak keys would be worse than stopping.
std::string random_bytes(size_t n);
// A random version-4 UUID, lower case with hyphens.
std::string random_uuid();

// AES-256-GCM. The key has 32 bytes, the nonce 12 (never reuse one under the same
// key). Returns ciphertext followed by the 16-byte tag.
// Errors: "crypto_key" (wrong key or nonce length).
Result<std::string> aes256gcm_encrypt(std::string_view key, std::string_view nonce, std::string_view plaintext,
                                      std::string_view associated_data = {});
// Errors: "crypto_key", "crypto_auth" ("Die Daten sind beschädigt oder der Schlüssel passt nicht.")
// when the tag does not verify.
Result<std::string> aes256gcm_decrypt(std::string_view key, std::string_view nonce, std::string_view ciphertext_and_tag,
                                      std::string_view associated_data = {});

}  // namespace velkor
