/*
 * Wraps libsodium's Argon2id string hashing and verification. Every entry point calls init_once
 * first, so libsodium is initialised once before any hashing, and the process aborts if that
 * fails.
 */
#include "platform/auth/passwords.h"

#include <sodium.h>

#include <mutex>

namespace velkor::auth {
namespace {

void init_once() {
  static std::once_flag flag;
  std::call_once(flag, [] {
    if (sodium_init() < 0) std::abort();
  });
}

}  // namespace

std::string hash_password(std::string_view password) {
  init_once();
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    return {};
  return out;
}

bool verify_password(std::string_view password, const std::string& encoded) {
  init_once();
  // The length limit is checked before libsodium runs, so an overlong password costs no hashing
  // time.
  if (encoded.empty() || password.size() > kMaxPasswordBytes) return false;
  return crypto_pwhash_str_verify(encoded.c_str(), password.data(), password.size()) == 0;
}

void spend_verification_time(std::string_view password) {
  // The fixed hash is computed once, on first use, with the same limits as real hashes, so
  // checking against it costs about as much as a real check.
  static const std::string kDummy = hash_password("velkor-zeitausgleich");
  (void)verify_password(password, kDummy);
}

}  // namespace velkor::auth
