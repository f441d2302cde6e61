// Password hashing with Argon2id (libsodium, interactive limits). Thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace velkor::auth {

// Longest password accepted; longer ones are refused before any hashing work.
inline constexpr size_t kMaxPasswordBytes = 1024;

// The encoded hash ("$argon2id$…"), or "" when the system is out of memory.
std::string hash_password(std::string_view password);

// True when `password` matches `encoded`. An empty or malformed hash never matches.
bool verify_password(std::string_view password, const std::string& encoded);

// Runs one verification against a fixed hash, so that an unknown account costs the
// same time as a wrong password.
void spend_verification_time(std::string_view password);

}  // namespace velkor::auth
