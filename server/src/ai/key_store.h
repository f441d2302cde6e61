// Provider keys: the secret encrypted with AES-256-GCM under the installation's
// secrets/ki.key (0600, created on first use), the key's id as associated data so that
// a ciphertext moved to another row does not decrypt; and the choice of the key for a
// call. KeyVault is read-only after opening and thread-safe; the functions over a
// Session run inside the caller's transaction.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/json_fields.h"
#include "common/result.h"
#include "platform/db/database.h"

namespace velkor::ai {

class KeyVault {
 public:
  // Reads ⟨data_dir⟩/secrets/ki.key, creating it when missing. Error "keys_io".
  static Result<KeyVault> open(const std::string& data_dir);
  // For tests: a vault over a given 32-byte key.
  explicit KeyVault(std::string key) : key_(std::move(key)) {}

  struct Sealed {
    std::string nonce;       // hex
    std::string ciphertext;  // hex, tag included
  };
  Result<Sealed> seal(const std::string& key_id, const std::string& secret) const;
  // Error "invalid_key" when the ciphertext does not belong to this key id or vault.
  Result<std::string> unseal(const std::string& key_id, const Sealed& sealed) const;

 private:
  std::string key_;
};

struct StoredKey {
  std::string id;
  std::string provider;
  std::string label;
  std::optional<std::string> workspace_id;
  std::optional<std::string> unternehmen_id;
  Json models = Json::object();
  std::vector<std::string> allowed_data;
  std::string base_url;
  bool text_only = false;
};

// The active keys an area may use, in the standard order: keys of its company first
// (the installation's after), the standard key first among them, newest first.
// `company` empty: only the installation's keys.
Result<std::vector<StoredKey>> usable_keys(db::Session& s, const std::string& company);

// Writes key and sealed secret. The first key of a company becomes its standard key.
Status insert_key(db::Session& s, const StoredKey& key, const std::string& hint, const KeyVault::Sealed& sealed,
                  const std::string& now);

Result<std::string> read_secret(db::Session& s, const KeyVault& vault, const std::string& key_id);

// Replaces the secret (and every obvious part of it) in a provider's text, so that it
// reaches no log, no usage row and no page.
std::string redact(std::string text, const std::string& secret);

}  // namespace velkor::ai
