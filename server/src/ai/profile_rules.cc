/*
 * Turns free labels into keys, recognises the built-in document kinds, keeps or replaces a
 * numbering pattern, maps German necessity words to English values, and exposes a profile schema
 * parsed once from embedded JSON. The functions share no state; each result depends only on its
 * arguments, apart from the schema parsed on first use.
 */
#include "ai/profile_rules.h"

#include <array>
#include <regex>

namespace velkor::ai {

std::string derive_key(std::string_view label) {
  // First pass: ASCII capitals are lower-cased and the German umlauts and ß spelled out; every
  // other byte is copied unchanged.
  std::string lower;
  for (size_t i = 0; i < label.size(); ++i) {
    auto c = static_cast<unsigned char>(label[i]);
    // UTF-8 umlauts: Ä Ö Ü ä ö ü ß are C3 84/96/9C/A4/B6/BC/9F.
    if (c == 0xC3 && i + 1 < label.size()) {
      auto n = static_cast<unsigned char>(label[i + 1]);
      const char* spelled = n == 0x84 || n == 0xA4   ? "ae"
                            : n == 0x96 || n == 0xB6 ? "oe"
                            : n == 0x9C || n == 0xBC ? "ue"
                            : n == 0x9F              ? "ss"
                                                     : nullptr;
      if (spelled) {
        lower += spelled;
        // Skips the second byte of the pair that was just spelled out.
        ++i;
        continue;
      }
    }
    lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  std::string key;
  bool gap = false;
  // Second pass keeps only a–z and 0–9; a run of any other bytes, unrecognised UTF-8 included,
  // becomes one "_" written just before the next kept character, so none appears at the start or
  // end, e.g. "Prüf-Protokoll 2" → "pruef_protokoll_2".
  for (char c : lower) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (keep) {
      if (gap && !key.empty()) key += '_';
      key += c;
      gap = false;
    } else {
      gap = true;
    }
  }
  if (!key.empty() && key[0] >= '0' && key[0] <= '9') key = "x" + key;
  // The limit applies last, so a prepended "x" counts toward the 39 characters.
  if (key.size() > 39) key.resize(39);
  return key;
}

bool is_builtin_kind(std::string_view key) {
  static constexpr std::array<std::string_view, 6> kKinds{
      "invoice", "quote", "credit_note", "cancellation", "order_confirmation", "delivery_note"};
  for (auto k : kKinds)
    if (k == key) return true;
  return false;
}

std::string number_pattern_or_fallback(std::string_view pattern, std::string_view key) {
  // Compiled once; {N{3,5}} inside the braces rejects both {NN} and {NNNNNN}.
  static const std::regex kCounter(R"(\{N{3,5}\})");
  static const std::regex kYear(R"(\{(YYYY|YY)\})");
  std::string p(pattern);
  // A pattern longer than 40 characters is replaced even when it has both tokens.
  if (p.size() <= 40 && std::regex_search(p, kCounter) && std::regex_search(p, kYear)) return p;
  std::string prefix;
  // Only a–z are upper-cased, digits stay, so "x3d" gives "X3"; a one-character key gives a
  // one-letter prefix.
  for (char c : key.substr(0, 2)) prefix += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return prefix + "-{YYYY}-{NNNN}";
}

// Only these two exact words are recognised; capitalised forms also become "must".
std::string necessity(std::string_view w) {
  if (w == "sollte") return "should";
  if (w == "koennte") return "could";
  return "must";
}

}  // namespace velkor::ai

#include "common/json_reader.h"

namespace velkor::ai {

extern const std::string_view kProfileSchemaJson;

const Json& profile_schema() {
  // Parsed on first use and kept for the life of the process; every caller gets a reference to the
  // same value.
  static const Json schema = read_json_or_discarded(kProfileSchemaJson);
  return schema;
}

}  // namespace velkor::ai
