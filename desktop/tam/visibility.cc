/*
 * Decides from a path key whether an entry may be listed or read, and supplies the name filters
 * used by the walk. lower() folds ASCII text directly; other text is made valid UTF-8 and folded
 * with a shared ICU case map. visible() first applies the listing rules (exact credential keys and
 * one hidden top-level folder) in both modes. For reading, it also refuses the gate folder,
 * secret-looking names and endings, and allows only a fixed list of text endings. Every other
 * file, including one without an ending, is listed but unreadable.
 */
#include "tam/visibility.h"

#include <unicode/ucasemap.h>

#include <algorithm>
#include <array>

#include "tam/paths.h"
#include "tam/tam_build_settings.h"

namespace velkor::tam {
namespace {

// Exact membership test against a short list of literals.
bool in(std::string_view s, std::initializer_list<std::string_view> list) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

// Folds only A–Z. Bytes from 0x80 upward must match exactly, so "Build" equals "build" but "Ä"
// never equals "ä".
bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// "a/b/c.md" → "c.md"; a key without '/' is returned whole.
std::string_view last_segment(std::string_view key) {
  size_t slash = key.rfind('/');
  return slash == std::string_view::npos ? key : key.substr(slash + 1);
}

// When there is no '/', find gives npos and substr keeps the whole key, so "40-shops" is its own
// first segment.
std::string_view first_segment(std::string_view key) { return key.substr(0, key.find('/')); }

// Expects lower-cased input: "a.tar.gz" → "gz", ".gitignore" → "gitignore", "x." → "".
std::string_view ending_of_lowered(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == name.size()) return {};
  return name.substr(dot + 1);
}

// Credential keys refuse only the exact key, not entries below it. The hidden folder refuses its
// top-level segment and everything under it. An empty hidden_folder turns that test off.
bool listable_lowered(const VisibilityRules& rules, std::string_view k) {
  for (const auto& c : rules.credential_keys)
    if (k == c) return false;
  return rules.hidden_folder.empty() || first_segment(k) != rules.hidden_folder;
}

// The gate folder "00-zentrale/schleuse" and all entries below it are never readable, so a session
// file can be listed but not read.
bool readable_lowered(std::string_view k) {
  if (k == "00-zentrale/schleuse" || k.starts_with("00-zentrale/schleuse/")) return false;
  std::string_view last = last_segment(k);
  if (in(last, {".env", ".env.local", ".env.production", ".env.development", ".npmrc", ".netrc", ".htpasswd",
                "credentials.json", "id_rsa", "id_ed25519", "id_ecdsa", ".token.json", ".token-cache.json"}))
    return false;
  // Also refuses names such as "prod.env" or "app.env.backup" that the exact list above does not
  // name.
  if (last.ends_with(".env") || last.find(".env.") != std::string_view::npos) return false;
  std::string_view ending = ending_of_lowered(last);
  if (in(ending, {"env", "key", "pem", "pfx", "p12", "keystore", "jks", "asc", "gpg", "enc", "ppk"})) return false;
  // An allow-list: an ending not named here, such as "pdf", or no ending at all, leaves the file
  // unreadable.
  return in(ending, {"md",   "markdown", "txt", "csv", "liquid", "json", "mjs", "js",  "css", "html", "yml",
                     "yaml", "toml",     "sql", "ts",  "tsx",    "jsx",  "sh",  "ps1", "xml", "svg"});
}

}  // namespace

// Empty entries in kCredentialKeys are skipped. An empty kHiddenFolder stays empty and so hides
// nothing.
VisibilityRules built_in_visibility_rules() {
  VisibilityRules rules;
  for (const char* k : kCredentialKeys)
    if (*k != '\0') rules.credential_keys.push_back(lower(k));
  rules.hidden_folder = lower(kHiddenFolder);
  return rules;
}

std::string lower(std::string_view text) {
  // Bytes below 0x80 are plain ASCII; such text needs no ICU call and cannot grow when folded.
  bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    std::string out(text);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  std::string valid = lossy_utf8(text);
  // Root locale, straight on UTF-8; the case map is only read, so one serves all threads.
  static const UCaseMap* const kCaseMap = [] {
    UErrorCode err = U_ZERO_ERROR;
    return ucasemap_open("", 0, &err);
  }();
  // Starts at 1.5 times the input plus 16 bytes. On overflow ICU reports the length it needs, and
  // the second attempt uses exactly that length plus one.
  std::string out(valid.size() + valid.size() / 2 + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = ucasemap_utf8ToLower(kCaseMap, out.data(), static_cast<int32_t>(out.size()), valid.data(),
                                     static_cast<int32_t>(valid.size()), &err);
    if (err == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<size_t>(n) + 1, '\0');
      continue;
    }
    // Any other ICU error falls through to the ASCII-only fold below.
    if (U_FAILURE(err)) break;
    out.resize(static_cast<size_t>(n));
    return out;
  }
  // Only when ICU itself fails: the ASCII letters at least.
  for (char& c : valid)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return valid;
}

// Lower-cases once, then tests. kLesen requires the listing test as well, so nothing hidden from
// the list can be read.
bool visible(const VisibilityRules& rules, std::string_view key, Mode mode) {
  std::string k = lower(key);
  if (!listable_lowered(rules, k)) return false;
  return mode == Mode::kAnzeigen || readable_lowered(k);
}

std::string ending_of(std::string_view name) { return std::string(ending_of_lowered(lower(name))); }

// Besides the fixed names, a suffix counts only if a '.' or '-' comes before it and the name is
// longer than the suffix. "x.tmp" and "db-wal" are junk; "wal" and "temp" are not.
bool junk_name(std::string_view name) {
  std::string n = lower(name);
  if (in(n, {".ds_store", "desktop.ini", "thumbs.db", "icon\r"})) return true;
  for (std::string_view e : {"download", "shm", "wal", "tmp", "crdownload"}) {
    if (n.size() > e.size() && n.ends_with(e)) {
      char before = n[n.size() - e.size() - 1];
      if (before == '.' || before == '-') return true;
    }
  }
  return false;
}

// Exact names compared with ASCII-only case folding, so "Build" and "NODE_MODULES" are skipped but
// "builds" is entered.
bool skipped_directory(std::string_view name) {
  static constexpr std::array<std::string_view, 14> kSkipped = {"node_modules",
                                                                ".git",
                                                                ".svn",
                                                                ".hg",
                                                                ".cache",
                                                                ".astro",
                                                                ".next",
                                                                ".turbo",
                                                                "dist",
                                                                "build",
                                                                "target",
                                                                "$RECYCLE.BIN",
                                                                "System Volume Information",
                                                                ".shortcut-targets-by-id"};
  return std::any_of(kSkipped.begin(), kSkipped.end(), [&](std::string_view s) { return ascii_iequals(s, name); });
}

}  // namespace velkor::tam
