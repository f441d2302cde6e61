/*
 * KeyVault::open loads or creates the 32-byte master key, and seal and unseal wrap a provider
 * secret with it, binding the key's id into each ciphertext. The Session functions store a key row
 * together with its sealed secret, list the keys an area may use and read a secret back through
 * the vault. read_secret only finds what insert_key wrote, and it needs the vault the secret was
 * sealed with. redact stands apart and works on any text, given the plain secret.
 */
#include "ai/key_store.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/crypto.h"
#include "common/encoding.h"
#include "platform/db/values.h"

namespace velkor::ai {

namespace fs = std::filesystem;

Result<KeyVault> KeyVault::open(const std::string& data_dir) {
  fs::path dir = fs::path(data_dir) / "secrets";
  std::error_code ec;
  // A failure to create the directory is not reported here; it shows up as the read finding no
  // file and the write failing below.
  fs::create_directories(dir, ec);
  fs::path path = dir / "ki.key";
  std::ifstream in(path);
  if (in) {
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    auto bytes = hex_decode(text);
    if (!bytes || bytes->size() != 32)
      return make_error("keys_io", "Der Schlüssel " + path.string() + " ist beschädigt.", "bad hex or length");
    return KeyVault(*bytes);
  }
  // Reached whenever the file could not be opened for reading; a fresh random key is written as
  // hex followed by a newline.
  std::string bytes = random_bytes(32);
  mode_t old = ::umask(077);  // 0600 from the first byte on
  std::ofstream out(path, std::ios::trunc);
  out << hex_encode(bytes) << "\n";
  out.close();
  ::umask(old);
  ::chmod(path.c_str(), 0600);
  // Checked after close so that a failed flush on close also counts as a failed write.
  if (!out) return make_error("keys_io", "Der Schlüssel " + path.string() + " lässt sich nicht schreiben.");
  return KeyVault(bytes);
}

Result<KeyVault::Sealed> KeyVault::seal(const std::string& key_id, const std::string& secret) const {
  // A fresh random 12-byte nonce for every seal, so sealing the same secret twice gives different
  // ciphertexts.
  std::string nonce = random_bytes(12);
  auto ct = aes256gcm_encrypt(key_, nonce, secret, key_id);
  if (!ct) return ct.error();
  return Sealed{hex_encode(nonce), hex_encode(*ct)};
}

Result<std::string> KeyVault::unseal(const std::string& key_id, const Sealed& sealed) const {
  auto nonce = hex_decode(sealed.nonce);
  auto ct = hex_decode(sealed.ciphertext);
  // One error for bad hex, a different vault key and a mismatched key id alike, so the user always
  // gets the same request to enter the key again.
  Error broken =
      make_error("invalid_key", "Der gespeicherte Schlüssel lässt sich nicht entschlüsseln. Bitte trag ihn neu ein.",
                 "unseal " + key_id);
  if (!nonce || !ct) return broken;
  auto plain = aes256gcm_decrypt(key_, *nonce, *ct, key_id);
  if (!plain) return broken;
  return *plain;
}

Result<std::vector<StoredKey>> usable_keys(db::Session& s, const std::string& company) {
  // With company empty, ?1 is NULL, and "unternehmen_id = NULL" never matches in SQL, so only keys
  // with neither company nor workspace remain. The order puts company keys before installation
  // keys, the default first within each group, then newest; id breaks any remaining tie.
  auto rows = s.query(
      "SELECT id, provider, label, workspace_id, unternehmen_id, models, allowed_data, base_url, text_only "
      "FROM ai_keys WHERE active = 1 AND ((unternehmen_id IS NULL AND workspace_id IS NULL) OR unternehmen_id = ?1) "
      "ORDER BY CASE WHEN unternehmen_id IS NULL THEN 1 ELSE 0 END, is_default DESC, created_at DESC, id",
      {company.empty() ? db::Value(nullptr) : db::Value(company)});
  if (!rows) return rows.error();
  std::vector<StoredKey> out;
  for (const auto& r : rows->rows) {
    StoredKey k;
    k.id = db::text_of(r[0]);
    k.provider = db::text_of(r[1]);
    k.label = db::text_of(r[2]);
    k.workspace_id = db::optional_text(r[3]);
    k.unternehmen_id = db::optional_text(r[4]);
    k.models = db::json_of(r[5]);
    // Entries of allowed_data that are not strings are skipped.
    for (const auto& a : db::json_of(r[6], Json::array()))
      if (a.is_string()) k.allowed_data.push_back(a.get<std::string>());
    k.base_url = db::text_of(r[7]);
    k.text_only = db::int_of(r[8]) == 1;
    out.push_back(std::move(k));
  }
  return out;
}

Status insert_key(db::Session& s, const StoredKey& key, const std::string& hint, const KeyVault::Sealed& sealed,
                  const std::string& now) {
  db::Value company = key.unternehmen_id ? db::Value(*key.unternehmen_id) : db::Value(nullptr);
  // The count includes inactive rows, so a company whose only key was deactivated does not get a
  // new default this way.
  auto existing = key.unternehmen_id
                      ? s.query("SELECT count(*) FROM ai_keys WHERE unternehmen_id = ?1", {company})
                      : s.query("SELECT count(*) FROM ai_keys WHERE unternehmen_id IS NULL AND workspace_id IS NULL");
  if (!existing) return existing.error();
  // A count of 0 makes the new key the default (is_default 1); any existing row makes it 0.
  bool first = db::int_of(existing->rows[0][0]) == 0;
  Json allowed = key.allowed_data;
  auto r = s.query(
      "INSERT INTO ai_keys (id, provider, label, hint, is_default, active, workspace_id, unternehmen_id, models, "
      "allowed_data, base_url, text_only, created_at) VALUES (?1, ?2, ?3, ?4, ?5, 1, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
      {key.id, key.provider, key.label, hint, int64_t{first ? 1 : 0},
       key.workspace_id ? db::Value(*key.workspace_id) : db::Value(nullptr), company, key.models.dump(), allowed.dump(),
       key.base_url.empty() ? db::Value(nullptr) : db::Value(key.base_url), int64_t{key.text_only ? 1 : 0}, now});
  if (!r) return r.error();
  auto w = s.query("INSERT INTO ai_key_secrets (key_id, nonce, ciphertext) VALUES (?1, ?2, ?3)",
                   {key.id, sealed.nonce, sealed.ciphertext});
  if (!w) return w.error();
  return ok_status();
}

// Reads the first stored row only; a key without a secret row gets its own "invalid_key" text,
// separate from a failed unseal.
Result<std::string> read_secret(db::Session& s, const KeyVault& vault, const std::string& key_id) {
  auto rows = s.query("SELECT nonce, ciphertext FROM ai_key_secrets WHERE key_id = ?1", {key_id});
  if (!rows) return rows.error();
  if (rows->rows.empty())
    return make_error("invalid_key", "Zu diesem Schlüssel ist kein Geheimnis gespeichert. Bitte trag ihn neu ein.");
  return vault.unseal(key_id, {db::text_of(rows->rows[0][0]), db::text_of(rows->rows[0][1])});
}

std::string redact(std::string text, const std::string& secret) {
  // A secret under four characters leaves the text unchanged.
  if (secret.size() < 4) return text;
  auto replace_all = [&](const std::string& needle) {
    // Needles under eight characters are skipped, so only the whole secret and its 8-character
    // pieces are replaced.
    if (needle.size() < 8) return;
    for (size_t p = text.find(needle); p != std::string::npos; p = text.find(needle, p))
      text.replace(p, needle.size(), "***");
  };
  replace_all(secret);
  // Providers echo keys cut short ("sk-abc…xyz"): any 8-character piece of it goes too.
  for (size_t i = 0; i + 8 <= secret.size(); ++i) replace_all(secret.substr(i, 8));
  return text;
}

}  // namespace velkor::ai
