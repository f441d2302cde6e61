// The installation's generated secrets, kept in ⟨data dir⟩/secrets with mode 0600:
// the JWT signing key and the storage link key. The public key (`apikey` that every
// client sends) is a token with the role "anon" signed with the JWT key. Loaded once
// at start; the struct is read-only afterwards.
#pragma once

#include <string>

#include "common/result.h"

namespace velkor::auth {

struct InstallationKeys {
  std::string jwt_secret;  // raw bytes
  std::string storage_secret;
  std::string anon_key;      // public: the `apikey` of this installation
  std::string service_key;   // secret: full rights, for the server's own tools
  std::string token_pepper;  // mixed into the hashes of stored one-time tokens
};

// Reads the keys, creating missing ones. Errors "keys_io" with a German message.
Result<InstallationKeys> load_or_create_keys(const std::string& data_dir);

}  // namespace velkor::auth
