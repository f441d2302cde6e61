// The GoBD hash chain: a record that may never change once recorded (a finalised
// document today, an expense next) is fixed by a fingerprint over its canonical text
// and the fingerprint of the record before it, so that changing, removing or
// reordering a record breaks the chain from there on. Each kind of record writes its
// own canonical text (a format line, then name=value lines) and keeps its chain head
// in a table of its own (chain_head.h). Pure functions; thread-safe.
//
// hash = lower-case hex SHA-256 over canonical text + prev_hash, where prev_hash is the
// hash of the record before in the chain and the empty text for the first one (stored
// as null). Stored hashes depend on this rule: it never changes.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"

namespace velkor::chain {

// A record's canonical text: the format line ("velkor-beleg 1"), then one line
// name=value per field in the record's fixed order, every line ending in "\n" (LF).
// Values must already be canonical (canonical_json.h, integers in decimal).
class CanonicalText {
 public:
  explicit CanonicalText(std::string_view format_line);
  void field(std::string_view name, std::string_view value);
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// The hash of a record with this canonical text after `prev_hash` (none for the first).
std::string link_hash(std::string_view canonical_text, const std::optional<std::string>& prev_hash);

// One stored record of a chain, in the chain's order.
struct Link {
  std::string id;
  std::string label;                     // names the record in messages, e.g. its number
  std::optional<std::string> hash;       // as stored
  std::optional<std::string> prev_hash;  // as stored
  // The record's canonical text from its stored content (required); an error makes the
  // link unreadable.
  std::function<Result<std::string>()> canonical_text;
};

struct Break {
  size_t index = 0;  // position in the list handed in
  std::string id;
  std::string code;     // "hash_missing", "content_changed", "link_broken", "unreadable"
  std::string message;  // German, names the record by its label
};

struct Report {
  size_t checked = 0;  // links found intact before the break (all when intact)
  std::optional<Break> first_break;
  bool intact() const { return !first_break; }
};

// Walks the links in the given order: each stored hash must equal the recomputed one
// and each prev_hash the stored hash of the link before. The first link must point to
// `anchor` — empty for a chain that starts here, or the hash of the last record before
// an excerpt. Reports the first broken link; later links are not judged. An empty list
// is intact. Never fails: an unreadable link is a break.
Report check(std::span<const Link> links, const std::optional<std::string>& anchor = std::nullopt);

}  // namespace velkor::chain
