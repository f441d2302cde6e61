/*
 * Checks the arguments, reads the secret from the first line of standard input, opens the vault
 * and tests the key through AiService before anything is written. Only after a passed test is the
 * secret sealed and the key row and sealed secret written in one database write. Every early exit
 * prints to err and returns 2 for a usage mistake or 1 for a failure, and nothing is stored on
 * either path.
 */
#include "ai/key_command.h"

#include "ai/address_guard.h"
#include "ai/ai_service.h"
#include "ai/key_store.h"
#include "ai/providers.h"
#include "common/crypto.h"
#include "common/timestamps.h"

namespace velkor::ai {

int key_command(const std::vector<std::string>& args, db::Database& database, const Clock& clock,
                const Settings& settings, std::istream& in, std::ostream& out, std::ostream& err) {
  const char* usage =
      "Aufruf: velkor-server ki-schluessel hinzufuegen --anbieter ANBIETER [--bezeichnung TEXT] [--adresse URL]\n"
      "        (der Schlüssel selbst kommt über die Standardeingabe)\n";
  if (args.empty() || args[0] != "hinzufuegen") {
    err << usage;
    return 2;
  }
  std::string provider_key, label, base_url;
  // Arguments are read as flag and value pairs after the subcommand; a trailing flag with no value
  // is skipped by this loop and caught by the odd-count check below.
  for (size_t i = 1; i + 1 < args.size(); i += 2) {
    if (args[i] == "--anbieter")
      provider_key = args[i + 1];
    else if (args[i] == "--bezeichnung")
      label = args[i + 1];
    else if (args[i] == "--adresse")
      base_url = args[i + 1];
    else {
      err << usage;
      return 2;
    }
  }
  // For example ["hinzufuegen", "--anbieter"] gives size 2, minus 1 is 1, odd, so it is rejected
  // here.
  if ((args.size() - 1) % 2 != 0 || !is_provider(provider_key)) {
    err << "Unbekannter Anbieter. Möglich: anthropic, openai, google, mistral, groq, ollama.\n" << usage;
    return 2;
  }
  if (provider_key == "ollama" && base_url.empty()) {
    err << "Für ollama gehört die Adresse des Servers dazu (--adresse).\n";
    return 2;
  }
  std::string secret;
  std::getline(in, secret);
  while (!secret.empty() && (secret.back() == '\r' || secret.back() == ' ')) secret.pop_back();
  // A local ollama server needs no real key, so an empty line gets a placeholder secret; for every
  // other provider an empty secret stays empty and is refused below.
  if (secret.empty()) secret = provider_key == "ollama" ? "ollama" : "";
  if (secret.empty()) {
    err << "Es kam kein Schlüssel über die Standardeingabe.\n";
    return 2;
  }
  auto vault = KeyVault::open(settings.data_dir);
  if (!vault) {
    err << vault.error().message << "\n";
    return 1;
  }
  AiService service(database, clock, *vault, options_from(settings));
  auto probe = service.probe(provider_key, secret, base_url, Json::object());
  if (!probe.ok) {
    err << "Nicht gespeichert: " << probe.failure.body.value("error", "") << "\n";
    return 1;
  }
  // No company and no workspace are set, so insert_key files this as an installation key, and it
  // is allowed for all data areas.
  StoredKey key;
  key.id = random_uuid();
  key.provider = provider_key;
  key.label = label.empty() ? std::string(provider(provider_key).label) : label;
  key.allowed_data = data_areas();
  key.base_url = base_url;
  // The id has to be set before sealing because it is bound into the ciphertext; the secret will
  // only unseal under this same id.
  auto sealed = vault->seal(key.id, secret);
  if (!sealed) {
    err << sealed.error().message << "\n";
    return 1;
  }
  // Only the last four characters are kept as a hint for display; a secret shorter than four gets
  // an empty hint.
  std::string hint = secret.size() >= 4 ? secret.substr(secret.size() - 4) : "";
  auto stored =
      database.write([&](db::Session& s) { return insert_key(s, key, hint, *sealed, iso_timestamp(clock.now())); });
  if (!stored) {
    err << "Nicht gespeichert: " << stored.error().message << "\n";
    return 1;
  }
  out << "Systemweiter Schlüssel „" << key.label << "“ (…" << hint << ") geprüft mit " << probe.tested_with
      << " und gespeichert.\n";
  return 0;
}

}  // namespace velkor::ai
