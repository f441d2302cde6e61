/*
 * Builds the names under which downloads are saved. clean_file_name() strips path parts, trims,
 * truncates with first_chars() and replaces reserved characters. free_target_path() probes "stem
 * (n).ending" variants through FileSystem::exists until one is free.
 */
#include "commands/file_names.h"

namespace velkor::desktop {
namespace {

constexpr size_t kMaxChars = 120;
constexpr size_t kMaxBytes = 240;
constexpr int kLastNumber = 998;

bool is_utf8_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The first `chars` characters (UTF-8 code points), and at most `bytes` bytes.
std::string_view first_chars(std::string_view s, size_t chars, size_t bytes) {
  size_t i = 0, count = 0;
  // A code point is taken only when all its bytes fit within `bytes`, so 4-byte characters with a
  // 240-byte limit stop after 60, below the character limit.
  while (i < s.size() && count < chars) {
    size_t next = i + 1;
    while (next < s.size() && is_utf8_continuation(s[next])) ++next;
    if (next > bytes) break;
    i = next;
    ++count;
  }
  return s.substr(0, i);
}

}  // namespace

std::string clean_file_name(std::string_view name) {
  size_t slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  while (!name.empty() && (name.front() == '.' || name.front() == ' ')) name.remove_prefix(1);
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
  // Truncation comes before replacement, and each replaced character is a single byte, so the cut
  // stays on a character boundary.
  std::string out(first_chars(name, kMaxChars, kMaxBytes));
  for (char& c : out) {
    unsigned char u = static_cast<unsigned char>(c);
    // Bytes of 0x80 and above are kept, so UTF-8 letters such as umlauts pass through.
    if (u < 0x20 || c == '"' || c == '*' || c == ':' || c == '<' || c == '>' || c == '?' || c == '|') c = '_';
  }
  return out.empty() ? "beleg" : out;
}

NameParts split_ending(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {std::string(name), ""};
  return {std::string(name.substr(0, dot)), std::string(name.substr(dot))};
}

Result<std::string> free_target_path(const FileSystem& fs, const std::string& folder, std::string_view name) {
  std::string base = folder.ends_with('/') ? folder : folder + "/";
  std::string first = base + std::string(name);
  if (!fs.exists(first)) return first;
  NameParts parts = split_ending(name);
  for (int n = 2; n <= kLastNumber; ++n) {
    std::string candidate = base + parts.stem + " (" + std::to_string(n) + ")" + parts.ending;
    if (!fs.exists(candidate)) return candidate;
  }
  return make_error("too_many", "Zu viele gleichnamige Dateien im Download-Ordner.");
}

}  // namespace velkor::desktop
