/*
 * Loads the installation's three secrets, each stored as hex in its own file under
 * data_dir/secrets. A file that cannot be read is created with 32 fresh random bytes. The anon and
 * service keys are then derived as HS256 tokens signed with the JWT secret. Since the files
 * persist, later loads get the same secrets back.
 */
#include "platform/auth/installation_keys.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/crypto.h"
#include "common/encoding.h"
#include "platform/auth/jwt.h"

namespace velkor::auth {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened for reading is treated as absent and written anew. A file that
// opens must hold hex for at least 32 bytes, once trailing line breaks are removed; otherwise it
// is an error and the file is not replaced.
Result<std::string> secret_file(const fs::path& path) {
  std::ifstream in(path);
  if (in) {
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    auto bytes = hex_decode(text);
    if (!bytes || bytes->size() < 32)
      return make_error("keys_io", "Der Schlüssel " + path.string() + " ist beschädigt.", "bad hex or too short");
    return *bytes;
  }
  std::string bytes = random_bytes(32);
  // Create with 0600 from the start, so the key is never readable by others.
  mode_t old = ::umask(077);
  std::ofstream out(path, std::ios::trunc);
  out << hex_encode(bytes) << "\n";
  out.close();
  ::umask(old);
  ::chmod(path.c_str(), 0600);
  if (!out)
    return make_error("keys_io", "Der Schlüssel " + path.string() + " lässt sich nicht schreiben.", "write failed");
  return bytes;
}

}  // namespace

Result<InstallationKeys> load_or_create_keys(const std::string& data_dir) {
  fs::path dir = fs::path(data_dir) / "secrets";
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return make_error("keys_io", "Das Verzeichnis " + dir.string() + " lässt sich nicht anlegen.", ec.message());
  // Sets the directory to owner-only access. The result of this call is not checked.
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
  InstallationKeys keys;
  auto jwt = secret_file(dir / "jwt.key");
  if (!jwt) return jwt.error();
  auto storage = secret_file(dir / "storage.key");
  if (!storage) return storage.error();
  auto pepper = secret_file(dir / "pepper.key");
  if (!pepper) return pepper.error();
  keys.token_pepper = *pepper;
  keys.jwt_secret = *jwt;
  keys.storage_secret = *storage;
  // Both keys are signed again on every load rather than stored.
  keys.anon_key = sign_hs256(Json{{"iss", "velkor"}, {"role", "anon"}}, keys.jwt_secret);
  keys.service_key = sign_hs256(Json{{"iss", "velkor"}, {"role", "service_role"}}, keys.jwt_secret);
  return keys;
}

}  // namespace velkor::auth
