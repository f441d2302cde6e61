/*
 * Turns velkor.toml and VELKOR_* environment variables into a checked Settings value.
 * parse_settings_file reduces the file to a flat map of key to raw text, joining arrays with
 * newlines. load_settings lays the environment over that map, then visits each key once,
 * converting and range-checking it into the struct and refusing unknown keys. Defaults that depend
 * on other settings (database path, public URL) are filled only after that walk, so they see the
 * final values. Any problem ends loading with a settings_invalid error and no Settings is
 * returned.
 */
#include "platform/settings/settings.h"

#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>

#include "common/timestamps.h"

namespace velkor {
namespace {

// Every refusal in this file carries the code settings_invalid and a German message naming the key
// or the line.
Error invalid(const std::string& what) { return make_error("settings_invalid", "Ungültige Einstellung: " + what); }

std::string trim(std::string s) {
  // Carriage returns count as blanks, so files with CRLF line endings parse like LF files, and an
  // all-blank string becomes empty.
  size_t a = s.find_first_not_of(" \t\r");
  size_t b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// A quoted TOML basic string with the common escapes; nullopt when malformed.
std::optional<std::string> unquote(const std::string& v) {
  if (v.size() < 2 || v.front() != '"' || v.back() != '"') return std::nullopt;
  std::string out;
  // Only the characters between the outer quotes are visited. A backslash takes the next
  // character: n and t become newline and tab, and any other character, such as a quote or a
  // backslash, stands for itself. A backslash just before the closing quote fails i + 2 < size and
  // is kept literally.
  for (size_t i = 1; i + 1 < v.size(); ++i) {
    char c = v[i];
    if (c == '\\' && i + 2 < v.size()) {
      char n = v[++i];
      out += n == 'n' ? '\n' : n == 't' ? '\t' : n;
    } else if (c == '"') {
      return std::nullopt;
    } else {
      out += c;
    }
  }
  return out;
}

Result<uint64_t> number(const std::string& key, const std::string& v) {
  uint64_t n = 0;
  // from_chars reads an unsigned number here, so a sign, spaces and empty text are refused.
  // Trailing characters, as in "80x", leave end short of the string, and values beyond uint64_t
  // give result_out_of_range. Both are refused.
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (ec != std::errc() || end != v.data() + v.size()) return invalid(key + " muss eine ganze Zahl sein: " + v);
  return n;
}

// Reverses the newline-joined form of a list. The empty piece after the final newline, and any
// blank item, is dropped.
std::vector<std::string> split_lines(const std::string& v) {
  std::vector<std::string> out;
  std::stringstream ss(v);
  for (std::string line; std::getline(ss, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

}  // namespace

Result<std::map<std::string, std::string>> parse_settings_file(const std::string& text) {
  std::map<std::string, std::string> out;
  std::stringstream ss(text);
  int line_no = 0;
  // Lines are numbered from 1 for the error message, and blank or #-led lines still count. Only
  // the first '=' splits a line, so values may contain '='. A later line with the same key
  // overwrites an earlier one.
  for (std::string line; std::getline(ss, line);) {
    ++line_no;
    std::string t = trim(line);
    if (t.empty() || t[0] == '#') continue;
    size_t eq = t.find('=');
    if (eq == std::string::npos) return invalid("velkor.toml Zeile " + std::to_string(line_no) + ": es fehlt „=“");
    std::string key = trim(t.substr(0, eq));
    std::string value = trim(t.substr(eq + 1));
    // An inline comment is cut only from values that do not start with a quote, so a quoted string
    // may hold '#'. For example, max_body_mib = 10 # Kommentar keeps 10.
    if (!value.empty() && value[0] != '"' && value.find('#') != std::string::npos)
      value = trim(value.substr(0, value.find('#')));
    // Items are split at commas, blanks are trimmed, empty items such as one after a trailing
    // comma are skipped, and each remaining item must be a quoted string. ["a", "b"] is stored as
    // "a\nb\n".
    if (value.size() >= 2 && value.front() == '[' && value.back() == ']') {
      std::string joined;
      std::string inner = value.substr(1, value.size() - 2);
      std::stringstream items(inner);
      for (std::string item; std::getline(items, item, ',');) {
        item = trim(item);
        if (item.empty()) continue;
        auto s = unquote(item);
        if (!s) return invalid("velkor.toml Zeile " + std::to_string(line_no) + ": " + item);
        joined += *s + "\n";
      }
      out[key] = joined;
    } else if (!value.empty() && value[0] == '"') {
      auto s = unquote(value);
      if (!s) return invalid("velkor.toml Zeile " + std::to_string(line_no) + ": " + value);
      out[key] = *s;
    } else {
      // Numbers and bare words stay raw text here; load_settings converts and checks them per key.
      out[key] = value;
    }
  }
  return out;
}

// VELKOR_DATA_DIR overrides the data_dir argument. A missing velkor.toml is not an error and
// leaves only the environment and the defaults, but a file that exists and fails to parse ends
// loading.
Result<Settings> load_settings(const std::string& data_dir, const std::function<const char*(const char*)>& getenv_fn) {
  std::map<std::string, std::string> values;
  std::string dir = data_dir;
  if (const char* env_dir = getenv_fn("VELKOR_DATA_DIR")) dir = env_dir;
  std::ifstream in(dir + "/velkor.toml");
  if (in) {
    std::stringstream buf;
    buf << in.rdbuf();
    auto parsed = parse_settings_file(buf.str());
    if (!parsed) return parsed.error();
    values = *parsed;
  }
  // Maps each settings key to its environment variable. A variable that is set replaces whatever
  // the file gave, even when it is set to an empty string.
  static const std::pair<const char*, const char*> kEnv[] = {
      {"listen", "VELKOR_LISTEN"},
      {"port", "VELKOR_PORT"},
      {"public_url", "VELKOR_PUBLIC_URL"},
      {"database", "VELKOR_DATABASE"},
      {"database_url", "VELKOR_DATABASE_URL"},
      {"allowed_origins", "VELKOR_ALLOWED_ORIGINS"},
      {"max_body_mib", "VELKOR_MAX_BODY_MIB"},
      {"max_json_kib", "VELKOR_MAX_JSON_KIB"},
      {"max_rows_per_write", "VELKOR_MAX_ROWS_PER_WRITE"},
      {"statement_timeout_ms", "VELKOR_STATEMENT_TIMEOUT_MS"},
      {"web_dir", "VELKOR_WEB_DIR"},
      {"smtp_host", "VELKOR_SMTP_HOST"},
      {"smtp_port", "VELKOR_SMTP_PORT"},
      {"smtp_user", "VELKOR_SMTP_USER"},
      {"smtp_password", "VELKOR_SMTP_PASSWORD"},
      {"smtp_tls", "VELKOR_SMTP_TLS"},
      {"mail_from", "VELKOR_MAIL_FROM"},
      {"captcha_verify_url", "VELKOR_CAPTCHA_VERIFY_URL"},
      {"captcha_secret", "VELKOR_CAPTCHA_SECRET"},
      {"unternehmen_anlegen", "VELKOR_UNTERNEHMEN_ANLEGEN"},
      {"tresor", "VELKOR_TRESOR"},
      {"sicherung_dir", "VELKOR_SICHERUNG_DIR"},
      {"max_file_mib", "VELKOR_MAX_FILE_MIB"},
      {"test_faults", "VELKOR_TEST_FAULTS"},
      {"test_clock", "VELKOR_TEST_CLOCK"},
      {"csp_connect_src", "VELKOR_CSP_CONNECT_SRC"},
      {"csp_script_src", "VELKOR_CSP_SCRIPT_SRC"},
      {"csp_frame_src", "VELKOR_CSP_FRAME_SRC"},
      {"ki_zeitlimit_s", "VELKOR_KI_ZEITLIMIT_S"},
      {"ki_erlaubte_adressen", "VELKOR_KI_ERLAUBTE_ADRESSEN"},
  };
  for (const auto& [key, env] : kEnv) {
    if (const char* v = getenv_fn(env)) {
      std::string s = v;
      // List keys arrive from the environment as comma-separated text and are rewritten into the
      // file's newline-joined form, so both sources reach split_lines alike. " a, ,b " becomes
      // "a\nb\n".
      if (std::string(key) == "allowed_origins" || std::string(key).starts_with("csp_") ||
          std::string(key) == "ki_erlaubte_adressen") {
        std::string joined;
        std::stringstream items(s);
        for (std::string item; std::getline(items, item, ',');)
          if (!trim(item).empty()) joined += trim(item) + "\n";
        s = joined;
      }
      values[key] = s;
    }
  }

  for (const char* provider : {"anthropic", "openai", "google", "mistral", "groq", "ollama"}) {
    std::string env = "VELKOR_KI_ADRESSE_";
    // The name is built by upper-casing the provider, so "openai" gives VELKOR_KI_ADRESSE_OPENAI.
    // The subtraction works because every name in this fixed list is lowercase ASCII letters.
    for (const char* c = provider; *c; ++c) env += static_cast<char>(*c - 'a' + 'A');
    if (const char* v = getenv_fn(env.c_str())) values[std::string("ki_adresse_") + provider] = v;
  }
  Settings st;
  st.data_dir = dir;
  // values is a std::map, so keys are handled in alphabetical order. No check inside the loop
  // looks at another key, and the one rule joining two keys runs after the loop.
  for (const auto& [key, v] : values) {
    if (key == "listen") {
      st.listen_address = v;
    } else if (key == "port") {
      auto n = number(key, v);
      if (!n) return n.error();
      // Port 0 passes here, unlike smtp_port. With port 0 the public URL default below is left
      // empty.
      if (*n > 65535) return invalid("port muss zwischen 0 und 65535 liegen: " + v);
      st.port = static_cast<uint16_t>(*n);
    } else if (key == "public_url") {
      st.public_url = v;
    } else if (key == "database") {
      st.database = v;
    } else if (key == "database_url") {
      // rfind(prefix, 0) is a starts-with test. An empty database_url passes and keeps the SQLite
      // file.
      if (!v.empty() && v.rfind("postgresql://", 0) != 0 && v.rfind("postgres://", 0) != 0)
        return invalid("database_url muss mit postgresql:// beginnen");
      st.database_url = v;
    } else if (key == "allowed_origins") {
      st.allowed_origins = split_lines(v);
    } else if (key == "max_body_mib") {
      auto n = number(key, v);
      if (!n) return n.error();
      if (*n == 0 || *n > 4096) return invalid("max_body_mib muss zwischen 1 und 4096 liegen: " + v);
      // The shift turns MiB into bytes: 10 gives 10 << 20 = 10485760. The cap of 4096 keeps the
      // result far from overflow.
      st.max_body_bytes = *n << 20;
    } else if (key == "max_json_kib") {
      auto n = number(key, v);
      if (!n) return n.error();
      if (*n == 0 || *n > 1024 * 1024) return invalid("max_json_kib muss zwischen 1 und 1048576 liegen: " + v);
      // 1024 KiB gives 1024 << 10 = 1048576 bytes, the built-in default.
      st.max_json_bytes = *n << 10;
    } else if (key == "max_rows_per_write") {
      auto n = number(key, v);
      if (!n) return n.error();
      if (*n == 0 || *n > 1'000'000) return invalid("max_rows_per_write muss zwischen 1 und 1000000 liegen: " + v);
      st.max_rows_per_write = *n;
    } else if (key == "statement_timeout_ms") {
      auto n = number(key, v);
      if (!n) return n.error();
      if (*n == 0) return invalid("statement_timeout_ms muss größer als 0 sein");
      // Only zero is refused; there is no upper bound.
      st.statement_timeout = std::chrono::milliseconds(*n);
    } else if (key == "web_dir") {
      st.web_dir = v;
    } else if (key == "smtp_host") {
      st.smtp_host = v;
    } else if (key == "smtp_port") {
      auto n = number(key, v);
      if (!n) return n.error();
      if (*n == 0 || *n > 65535) return invalid("smtp_port muss zwischen 1 und 65535 liegen: " + v);
      st.smtp_port = static_cast<uint16_t>(*n);
    } else if (key == "smtp_user") {
      st.smtp_user = v;
    } else if (key == "smtp_password") {
      st.smtp_password = v;
    } else if (key == "smtp_tls") {
      if (v != "none" && v != "starttls" && v != "tls") return invalid("smtp_tls muss none, starttls oder tls sein");
      st.smtp_tls = v;
    } else if (key == "mail_from") {
      st.mail_from = v;
    } else if (key == "captcha_verify_url") {
      st.captcha_verify_url = v;
    } else if (key == "captcha_secret") {
      st.captcha_secret = v;
    } else if (key == "csp_connect_src") {
      st.csp_connect_src = split_lines(v);
    } else if (key == "csp_script_src") {
      st.csp_script_src = split_lines(v);
    } else if (key == "csp_frame_src") {
      st.csp_frame_src = split_lines(v);
    } else if (key == "unternehmen_anlegen") {
      if (v != "inhaber" && v != "alle" && v != "niemand")
        return invalid("unternehmen_anlegen muss inhaber, alle oder niemand sein");
      st.unternehmen_anlegen = v;
    } else if (key == "tresor") {
      if (v != "frei" && v != "pflicht") return invalid("tresor muss frei oder pflicht sein");
      st.tresor = v;
    } else if (key == "sicherung_dir") {
      st.sicherung_dir = v;
    } else if (key == "max_file_mib") {
      auto n = number(key, v);
      if (!n) return n.error();
      if (*n == 0 || *n > 4096) return invalid("max_file_mib muss zwischen 1 und 4096 liegen: " + v);
      st.max_file_bytes = *n << 20;
    } else if (key == "test_faults") {
      if (v != "true" && v != "false" && v != "1" && v != "0") return invalid("test_faults muss true oder false sein");
      st.test_faults = v == "true" || v == "1";
    } else if (key == "test_clock") {
      // An empty value means no fixed clock. continue skips only the rest of this key's handling.
      if (v.empty()) continue;
      st.test_clock = parse_timestamp(v);
      if (!st.test_clock) return invalid("test_clock muss ein Zeitpunkt wie 2026-01-31T09:00:00Z sein: " + v);
    } else if (key.starts_with("ki_adresse_") && key.size() > 11) {
      if (!v.starts_with("http://") && !v.starts_with("https://"))
        return invalid(key + " muss mit http:// oder https:// beginnen: " + v);
      st.ki_adressen[key.substr(11)] = v;
    } else if (key == "ki_zeitlimit_s") {
      auto n = number(key, v);
      if (!n) return n.error();
      // The cap of 44 keeps one AI call under the page's 45-second limit described in the header.
      if (*n == 0 || *n > 44) return invalid("ki_zeitlimit_s muss zwischen 1 und 44 liegen: " + v);
      st.ki_zeitlimit_s = *n;
    } else if (key == "ki_erlaubte_adressen") {
      st.ki_erlaubte_adressen = split_lines(v);
    } else if (key != "data_dir") {
      return invalid("unbekannter Schlüssel „" + key + "“");
    }
  }
  // A clock that stands still would date real invoices wrongly: only a test installation has one.
  if (st.test_clock && !st.test_faults)
    return invalid(
        "test_clock gilt nur zusammen mit test_faults = true — eine feste Uhr gehört in keine echte "
        "Installation");
  if (st.database.empty()) st.database = st.data_dir + "/velkor.db";
  if (st.public_url.empty() && st.port != 0)
    st.public_url = "http://" + st.listen_address + ":" + std::to_string(st.port);
  return st;
}

}  // namespace velkor
