/*
 * Validates the key material a page sends before anything is stored. base64_param and
 * verifier_param each check one named argument. way_record chains them into a salt, verifier and
 * wrapped key, stopping at the first error. code_records applies way_record to each of exactly
 * kCodeCount objects and prefixes any error with the code's one-based position. verifier_of turns
 * an authKey's base64 text into the hex form that verifier_param checks.
 */
#include "vault/way_input.h"

#include "common/crypto.h"
#include "common/encoding.h"

namespace velkor::vault {

Result<std::string> base64_param(const Json& args, const std::string& name, size_t bytes) {
  auto it = args.find(name);
  std::optional<std::string> decoded;
  // A missing member, a non-string value or undecodable text all leave decoded empty. The
  // short-circuit below then skips the text comparison, so the iterator is never read.
  if (it != args.end() && it->is_string()) decoded = base64_decode(it->get_ref<const std::string&>());
  // Only the canonical form: the same bytes must always give the same text, because
  // verifiers hash the text.
  if (!decoded || decoded->size() != bytes || base64_encode(*decoded) != it->get_ref<const std::string&>())
    return make_error("22023",
                      name + " muss Base64 (mit „=“ aufgefüllt) von genau " + std::to_string(bytes) + " Bytes sein.");
  // Returns the base64 text as sent, not the decoded bytes. For example, a 16-byte salt is 24
  // characters ending in "==", and a 60-byte wrapped key is 80 characters with no fill.
  return it->get<std::string>();
}

Result<std::string> verifier_param(const Json& args, const std::string& name) {
  auto it = args.find(name);
  // Exactly 64 characters, each 0–9 or a–f; upper-case hex digits are refused.
  bool ok = it != args.end() && it->is_string() && it->get_ref<const std::string&>().size() == 64;
  if (ok)
    for (char c : it->get_ref<const std::string&>()) ok = ok && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
  if (!ok) return make_error("22023", name + " muss aus 64 kleinen Hex-Ziffern bestehen.");
  return it->get<std::string>();
}

Result<WayRecord> way_record(const Json& args, const std::string& salt_key, const std::string& verifier_key,
                             const std::string& wrapped_key, size_t salt_bytes) {
  auto salt = base64_param(args, salt_key, salt_bytes);
  if (!salt) return salt.error();
  auto verifier = verifier_param(args, verifier_key);
  if (!verifier) return verifier.error();
  // The wrapped key always has the fixed size kWrappedKeyBytes, while the salt size is chosen by
  // the caller.
  auto wrapped = base64_param(args, wrapped_key, kWrappedKeyBytes);
  if (!wrapped) return wrapped.error();
  return WayRecord{*salt, *verifier, *wrapped};
}

Result<std::vector<WayRecord>> code_records(const Json& args, const std::string& name) {
  auto it = args.find(name);
  // A missing member, a non-array or any length other than ten fails before any element is
  // examined.
  if (it == args.end() || !it->is_array() || it->size() != kCodeCount)
    return make_error("22023", name + " muss genau zehn Notfall-Codes enthalten.");
  std::vector<WayRecord> out;
  for (const Json& code : *it) {
    if (!code.is_object()) return make_error("22023", name + ": Jeder Notfall-Code ist ein Objekt.");
    auto record = way_record(code, "salt", "verifier", "umhuellter_mk", kSaltBytes);
    if (!record)
      return make_error("22023", "Notfall-Code " + std::to_string(out.size() + 1) + ": " + record.error().message);
    out.push_back(*record);
  }
  return out;
}

// The hash covers the base64 text, not the decoded key. SHA-256 gives 32 bytes, which is 64 hex
// characters, the length verifier_param demands.
std::string verifier_of(const std::string& auth_key_base64) { return hex_encode(sha256(auth_key_base64)); }

}  // namespace velkor::vault
