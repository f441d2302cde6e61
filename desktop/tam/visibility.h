// What of the company folder may be listed and what may be read, decided on a key
// (path below the root, '/'-separated, lower-cased before every test), and the name
// filters of the walk. Callers that reach a file on disk test the key re-derived from
// its canonical path, so that a link or a "." segment cannot disguise a refused file.
// Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velkor::tam {

enum class Mode {
  kAnzeigen,  // may be listed
  kLesen,     // may be read or searched
};

// The operator's own refusals, fixed at build time: credential files of the maker's
// project folders (keys) and one hidden top-level folder. Compared lower-cased.
struct VisibilityRules {
  std::vector<std::string> credential_keys;
  std::string hidden_folder;  // empty: none
};

// The rules this program was built with.
VisibilityRules built_in_visibility_rules();

bool visible(const VisibilityRules& rules, std::string_view key, Mode mode);

// Full Unicode lower case of UTF-8 text (invalid bytes become U+FFFD first).
std::string lower(std::string_view text);

// The lower-cased part of a file name after its last '.', "" when there is none or the
// '.' is the last character: "Bericht.PDF" → "pdf", ".gitignore" → "gitignore".
std::string ending_of(std::string_view name);

// Walk filters on a raw entry name: office and system droppings (".DS_Store",
// "Thumbs.db", "x.tmp", "db-wal" …), never listed nor counted.
bool junk_name(std::string_view name);
// Directories that are neither listed, counted nor entered ("node_modules", ".git" …).
bool skipped_directory(std::string_view name);

}  // namespace velkor::tam
