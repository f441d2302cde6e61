// The key material a page sends for a way into the vault, checked before anything is
// stored: base64 of the right length, verifiers as 64 lower-case hex digits. The
// server never sees a key in clear; it only keeps these records. Pure; thread-safe.
#pragma once

#include <string>
#include <vector>

#include "common/json_fields.h"
#include "common/result.h"

namespace velkor::vault {

inline constexpr size_t kSaltBytes = 16;
inline constexpr size_t kPrfSaltBytes = 32;
inline constexpr size_t kAuthKeyBytes = 32;
// 12-byte IV, the 32-byte master key and the 16-byte GCM tag.
inline constexpr size_t kWrappedKeyBytes = 12 + 32 + 16;
inline constexpr size_t kCodeCount = 10;

struct WayRecord {
  std::string salt;  // base64, as sent
  std::string verifier;
  std::string wrapped_key;
};

// Parameter `name`: standard base64 (with "=" fill) of exactly `bytes` bytes. Error
// "22023" naming the parameter.
Result<std::string> base64_param(const Json& args, const std::string& name, size_t bytes);
// Parameter `name`: 64 lower-case hexadecimal digits.
Result<std::string> verifier_param(const Json& args, const std::string& name);
// A way of salt, verifier and wrapped master key read from `p_salt`-style members.
Result<WayRecord> way_record(const Json& args, const std::string& salt_key, const std::string& verifier_key,
                             const std::string& wrapped_key, size_t salt_bytes);
// Exactly ten code records {salt, verifier, umhuellter_mk}.
Result<std::vector<WayRecord>> code_records(const Json& args, const std::string& name);

// The verifier of an authKey: lower-case hex SHA-256 of its base64 text.
std::string verifier_of(const std::string& auth_key_base64);

}  // namespace velkor::vault
