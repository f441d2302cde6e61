/*
 * Pure text functions for paths. lossy_utf8 walks the bytes with valid_sequence and replaces each
 * maximal invalid part, and display_form builds on that lossy text. Keys and ancestor lists
 * compare '/'-separated segments, never plain string prefixes. search_bases and
 * windows_drive_roots list the places a folder search visits, and mount_points filters a Linux
 * mount table, unescaping each directory field before testing it. No function keeps state between
 * calls.
 */
#include "tam/paths.h"

#include <unicode/uchar.h>

#include <set>
#include <sstream>

namespace velkor::tam {
namespace {

// The UTF-8 bytes of U+FFFD, appended once for each invalid part.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at `i`, or 0 with `bad` set to the length of the
// maximal invalid part (at least 1).
size_t valid_sequence(std::string_view s, size_t i, size_t& bad) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  bad = 1;
  if (c < 0x80) return 1;
  size_t need;
  // lo and hi bound only the first continuation byte; every later one must lie in 0x80..0xBF.
  unsigned char lo = 0x80, hi = 0xBF;
  // 0xC0 and 0xC1 are not accepted as lead bytes, so they fall to the else branch with bad = 1;
  // "\xC0\xAF" therefore gives two replacements.
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    // E0 needs at least A0 next, which rules out overlong forms. ED is capped at 9F, so
    // "\xED\xA0\x80" fails at k=1 with bad=1, and each stray continuation byte then fails alone,
    // giving three replacements.
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (size_t k = 1; k <= need; ++k) {
    // The input ends mid-sequence, so the lead byte and the k-1 continuation bytes already checked
    // form the invalid part; "a\xC3" at i=1 gives bad=1.
    if (i + k >= s.size()) {
      bad = k;
      return 0;
    }
    unsigned char t = b(i + k);
    unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    // The failing byte is not consumed, because bad=k covers only the lead byte and the good bytes
    // before it; "\xE2\x82x" yields one replacement for two bytes and then keeps 'x'.
    if (t < l || t > h) {
      bad = k;
      return 0;
    }
  }
  return need + 1;
}

std::string join(const std::string& dir, const std::string& name, char sep) {
  // Avoids a doubled separator, so "C:\" and "Meine Ablage" give "C:\Meine Ablage"; an empty dir
  // gives sep + name.
  if (!dir.empty() && dir.back() == sep) return dir + name;
  return dir + sep + name;
}

// The mount table escapes space, tab, newline and backslash as \040 and the like.
std::string unescape_mount_field(std::string_view f) {
  std::string out;
  for (size_t i = 0; i < f.size(); ++i) {
    // An escape is a backslash plus three octal digits, the first being 0..3, so the value is at
    // most 255; "\040" becomes 32, a space. Anything else, including a short tail, is copied
    // unchanged.
    if (f[i] == '\\' && i + 3 < f.size() && f[i + 1] >= '0' && f[i + 1] <= '3' && f[i + 2] >= '0' && f[i + 2] <= '7' &&
        f[i + 3] >= '0' && f[i + 3] <= '7') {
      out += static_cast<char>((f[i + 1] - '0') * 64 + (f[i + 2] - '0') * 8 + (f[i + 3] - '0'));
      i += 3;
    } else {
      out += f[i];
    }
  }
  return out;
}

bool under(std::string_view path, std::string_view dir) {
  // Needs a '/' right after dir, so "/sysroot" is not under "/sys", while "/sys" itself is.
  return path == dir || (path.starts_with(dir) && path.size() > dir.size() && path[dir.size()] == '/');
}

}  // namespace

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    size_t bad;
    size_t n = valid_sequence(bytes, i, bad);
    if (n > 0) {
      out.append(bytes.substr(i, n));
      i += n;
    } else {
      out.append(kReplacement);
      // bad is at least 1, so the loop always advances.
      i += bad;
    }
  }
  return out;
}

std::string_view trim_white_space(std::string_view v) {
  // Decodes the code point at the start of s, assuming valid UTF-8: the lead byte plus the
  // continuation bytes after it give the length, and the length picks the lead byte's mask.
  auto first_code_point = [](std::string_view s, size_t& length) {
    auto b = [&](size_t i) { return static_cast<UChar32>(static_cast<unsigned char>(s[i])); };
    length = 1;
    while (length < s.size() && (static_cast<unsigned char>(s[length]) & 0xC0) == 0x80) ++length;
    switch (length) {
      case 1:
        return b(0);
      case 2:
        return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
      case 3:
        return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
      default:
        return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    }
  };
  while (!v.empty()) {
    size_t n;
    if (!u_isUWhiteSpace(first_code_point(v, n))) break;
    v.remove_prefix(n);
  }
  while (!v.empty()) {
    size_t at = v.size() - 1;
    while (at > 0 && (static_cast<unsigned char>(v[at]) & 0xC0) == 0x80) --at;
    size_t n;
    if (!u_isUWhiteSpace(first_code_point(v.substr(at), n))) break;
    v.remove_suffix(v.size() - at);
  }
  return v;
}

// Tests bit 29 of the tag: it is set in 0xA000000C and clear in 0x9000001A.
bool is_name_surrogate(uint32_t reparse_tag) { return (reparse_tag & 0x20000000u) != 0; }

std::optional<std::string> windows_local_folder(const std::optional<std::string>& local_app_data,
                                                const std::string& name) {
  if (!local_app_data || local_app_data->empty()) return std::nullopt;
  return join(*local_app_data, name, '\\');
}

std::string display_form(std::string_view path) {
  std::string text = lossy_utf8(path);
  // Checked before the shorter "\\?\" prefix, which this one also starts with. Its 8 characters
  // are removed, and two backslashes are put back in front of the server name.
  if (text.starts_with("\\\\?\\UNC\\")) return "\\\\" + text.substr(8);
  if (text.starts_with("\\\\?\\")) return text.substr(4);
  return text;
}

std::optional<std::string> key_below(std::string_view root, std::string_view canonical) {
  if (canonical == root) return std::string();
  // With root "/", the general test would demand "//", so every path starting with '/' is below it
  // and its key is the rest after that slash.
  if (root == "/") {
    if (canonical.starts_with('/')) return std::string(canonical.substr(1));
    return std::nullopt;
  }
  // The '/' right after root keeps "/d/tam-alt" out of "/d/tam".
  if (canonical.size() > root.size() && canonical.starts_with(root) && canonical[root.size()] == '/')
    return std::string(canonical.substr(root.size() + 1));
  return std::nullopt;
}

std::vector<std::string> path_and_ancestors(const std::string& path, size_t limit) {
  std::vector<std::string> out;
  std::string p = path;
  while (out.size() < limit && !p.empty()) {
    out.push_back(p);
    if (p == "/") break;
    size_t slash = p.find_last_of('/');
    if (slash == std::string::npos) break;
    // A slash at index 0 makes the parent the root, so "/a" is followed by "/", where the walk
    // stops.
    p = slash == 0 ? "/" : p.substr(0, slash);
  }
  return out;
}

std::vector<SearchBase> search_bases(const std::optional<std::string>& profile,
                                     const std::vector<std::string>& drive_roots, char separator) {
  std::vector<SearchBase> out;
  if (profile) {
    for (const char* drive : kDriveFolderNames)
      for (const char* sub : kDriveSubFolderNames)
        out.push_back({join(join(*profile, drive, separator), sub, separator), false});
    for (const char* sub : kDriveSubFolderNames) out.push_back({join(*profile, sub, separator), false});
  }
  for (const auto& root : drive_roots) {
    for (const char* sub : kDriveSubFolderNames) out.push_back({join(root, sub, separator), false});
    // Each drive root adds 5 entries: its 4 sub-folders, then the root itself flagged drive_root.
    out.push_back({root, true});
  }
  return out;
}

std::vector<std::string> windows_drive_roots(const std::function<bool(const std::string&)>& is_directory) {
  std::vector<std::string> out;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::string root = std::string(1, letter) + ":\\";
    if (is_directory(root)) out.push_back(root);
  }
  return out;
}

std::vector<std::string> mount_points(std::string_view mount_table) {
  static const std::set<std::string, std::less<>> kPseudo = {
      "proc",        "sysfs",      "cgroup",     "cgroup2",  "devpts", "devtmpfs",  "mqueue",    "debugfs",
      "tracefs",     "securityfs", "pstore",     "bpf",      "autofs", "hugetlbfs", "configfs",  "fusectl",
      "binfmt_misc", "nsfs",       "rpc_pipefs", "efivarfs", "ramfs",  "squashfs",  "selinuxfs", "overlay"};
  std::vector<std::string> out;
  std::set<std::string> seen;
  std::istringstream lines{std::string(mount_table)};
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string device, dir, type;
    // Lines with fewer than three fields are skipped. The fields are split on white space before
    // unescaping, so an escaped space stays inside one field.
    if (!(fields >> device >> dir >> type)) continue;
    dir = unescape_mount_field(dir);
    if (kPseudo.contains(type) || !dir.starts_with('/')) continue;
    // Whole system trees are dropped by segment, so "/run/user/1000" is dropped but
    // "/run/media/eva/USB Stick" stays.
    if (under(dir, "/proc") || under(dir, "/sys") || under(dir, "/dev") || under(dir, "/boot") || under(dir, "/snap") ||
        (under(dir, "/run") && !under(dir, "/run/media")))
      continue;
    // Deduplicates on the unescaped directory and keeps the position of its first line.
    if (seen.insert(dir).second) out.push_back(dir);
  }
  return out;
}

}  // namespace velkor::tam
