// Name and full-text search over the folder index. The needle is the trimmed search
// text in full Unicode lower case; a line or name matches when its lower-cased form
// contains it. Full-text search reads only readable text files of at most 512 KiB and
// stops at 200 hits. Pure apart from the file reads; thread-safe.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tam/walk.h"

namespace velkor::tam {

struct SearchHit {
  std::string schluessel;
  std::string name;
  std::string bereich;
  uint64_t zeile = 0;  // 1-based; 0 for a name hit
  std::string vorher;
  std::string treffer;
  std::string nachher;
  bool operator==(const SearchHit&) const = default;
};

Json to_json(const SearchHit& h);

inline constexpr size_t kMaxHits = 200;
inline constexpr uint64_t kMaxSearchedFileBytes = 512 * 1024;

// The search text trimmed (Unicode white space) and lower-cased, or none when fewer
// than two characters remain.
std::optional<std::string> needle_of(std::string_view text);

// The lines of a text: each ends at '\n', a '\r' before it is dropped, no empty last line.
std::vector<std::string_view> split_lines(std::string_view text);

// The first match of `needle` in the line's lower-cased form, cut from the line itself:
// up to 60 characters before, the match, up to 90 after. A boundary that lower-casing
// moved off a character of the line leaves that part empty. `line` must be UTF-8.
std::optional<SearchHit> match_line(std::string_view line, std::string_view needle);

// The first match of each line of a text, as match_line finds it, with its 1-based line
// number; `add` answers false to stop.
void search_text(std::string_view text, std::string_view needle,
                 const std::function<bool(uint64_t line, SearchHit hit)>& add);

// Every entry whose lower-cased name contains the needle, in index order, at most 200.
std::vector<SearchHit> name_search(const std::vector<IndexEntry>& entries, std::string_view needle);

// Text files the key may be read of (tested again on the key of the canonical path),
// ending md, markdown, txt or csv, at most 512 KiB, read as lossy UTF-8.
std::vector<SearchHit> full_text_search(const World& w, const std::string& root, const std::vector<IndexEntry>& entries,
                                        std::string_view needle);

// The canonical path of a key below the root and the key re-derived from it.
struct ResolvedKey {
  std::string path;
  std::string key;
};

// A key that may be joined to the root: not empty, no "..", '\', ':' or NUL, no leading '/'.
bool key_syntax_ok(std::string_view key);

// Errors: "Diese Datei liegt nicht im TAM-Ordner." (empty key, "..", '\', ':', NUL, a
// leading '/', or a canonical path outside the root) and "Diese Datei gibt es nicht.".
Result<ResolvedKey> resolve_key(const FolderFs& fs, const std::string& root, std::string_view key);

}  // namespace velkor::tam
