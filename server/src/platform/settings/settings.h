// Settings of one installation: VELKOR_* environment variables win over velkor.toml
// in the data directory, which wins over the built-in defaults. Loaded once at start;
// the resulting struct is read-only and may be shared between threads.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace velkor {

struct Settings {
  std::string data_dir = "./data";
  std::string listen_address = "127.0.0.1";
  uint16_t port = 8080;
  std::string public_url;  // default: http://⟨listen⟩:⟨port⟩ (with port 0: the bound port)
  std::string database;    // default: ⟨data_dir⟩/velkor.db
  // postgresql://… selects PostgreSQL instead of the SQLite file (secret: may hold a password).
  std::string database_url;
  std::vector<std::string> allowed_origins;  // CORS; the public URL and the desktop scheme are always allowed
  uint64_t max_body_bytes = 25ull << 20;
  // Bodies that are not files (tables, procedures, functions, sign-in) and the rows of
  // one insert: a single request cannot hold the writer or the memory for long.
  uint64_t max_json_bytes = 1ull << 20;
  uint64_t max_rows_per_write = 1000;
  std::chrono::milliseconds statement_timeout{8000};
  std::string web_dir;  // the built interface; default: web/dist beside the program's source, if present

  // System mail: without a host, mails go to ⟨data⟩/outbox as .eml files.
  std::string smtp_host;
  uint16_t smtp_port = 587;
  std::string smtp_user;
  std::string smtp_password;          // secret: never logged
  std::string smtp_tls = "starttls";  // none | starttls | tls
  std::string mail_from = "velkor@localhost";

  // Captcha check of the sign-in: without a secret, no captcha is required.
  std::string captcha_verify_url;
  std::string captcha_secret;  // secret: never logged

  // Outside services the interface talks to, added to its content security policy:
  // connect (password range service, update host, linked installations), script and
  // frame (the captcha widget's origin).
  std::vector<std::string> csp_connect_src = {"https://api.pwnedpasswords.com"};
  std::vector<std::string> csp_script_src;
  std::vector<std::string> csp_frame_src;

  // Who may create companies: "inhaber" (the installation's owner and company owners),
  // "alle" (every signed-in person) or "niemand".
  std::string unternehmen_anlegen = "inhaber";
  // The vault: "frei" (each account decides) or "pflicht" (every account needs a master password).
  std::string tresor = "frei";
  // Where the installation's backups land; the status view reports the newest file's age.
  std::string sicherung_dir;

  // AI providers. ki_adresse_⟨provider⟩ points a provider at another address (the
  // stand-in provider in tests, a proxy in offline installations); ki_zeitlimit_s is the
  // deadline of one call with its retries and repair, under the page's 45 s. Keys'
  // own server addresses may not lead to loopback, private or other special networks
  // unless their host or address is in ki_erlaubte_adressen.
  std::map<std::string, std::string> ki_adressen;
  uint64_t ki_zeitlimit_s = 40;
  std::vector<std::string> ki_erlaubte_adressen;

  // File storage: the largest upload (the transport's body limit grows to fit it).
  uint64_t max_file_bytes = 25ull << 20;
  // Requests may ask for injected faults (see app/faults.h). Never in production.
  bool test_faults = false;
  // The server's clock stands still at this instant (end-to-end tests on a fixed day,
  // app/world.h). Refused unless test_faults is on.
  std::optional<std::chrono::system_clock::time_point> test_clock;
};

// Reads `velkor.toml` (flat `key = value` lines; strings in quotes, numbers, and
// string arrays ["a", "b"]; '#' comments) and then the environment through `getenv`.
// Keys: data_dir, listen, port, public_url, database, database_url, allowed_origins,
// max_body_mib, max_json_kib, max_rows_per_write, statement_timeout_ms, web_dir, max_file_mib, tresor, sicherung_dir,
// test_faults, test_clock, ki_adresse_⟨provider⟩, ki_zeitlimit_s, ki_erlaubte_adressen (environment: VELKOR_LISTEN, …).
// Errors "settings_invalid" with a German message naming the key or line.
Result<Settings> load_settings(const std::string& data_dir, const std::function<const char*(const char*)>& getenv_fn);

// Parses the text of velkor.toml into key → raw value (arrays joined by '\n').
Result<std::map<std::string, std::string>> parse_settings_file(const std::string& text);

}  // namespace velkor
