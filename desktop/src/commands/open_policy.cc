/*
 * Decides what may be handed to other programs. A file name passes only if its lowercased ending
 * appears in a fixed list. An address passes only if its lowercased scheme is http or https
 * followed by "://", or is mailto or tel.
 */
#include "commands/open_policy.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "commands/file_names.h"

namespace velkor::desktop {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  // Converting to unsigned char first keeps std::tolower defined for bytes above 127. The
  // conversion is ASCII-only and leaves those bytes unchanged.
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

}  // namespace

bool opens_after_saving(std::string_view file_name) {
  static constexpr std::array<std::string_view, 12> kDocuments = {".pdf", ".xml", ".csv",  ".txt",  ".ics", ".zip",
                                                                  ".png", ".jpg", ".jpeg", ".webp", ".gif", ".md"};
  // The list entries include the leading dot, so the ending is compared with its dot in place, in
  // lowercase.
  std::string ending = lower(split_ending(file_name).ending);
  return std::ranges::find(kDocuments, ending) != kDocuments.end();
}

bool opener_allows(std::string_view url) {
  size_t colon = url.find(':');
  // A string with no colon has no scheme and is refused.
  if (colon == std::string_view::npos) return false;
  std::string scheme = lower(url.substr(0, colon));
  if (scheme == "http" || scheme == "https") return url.substr(colon).starts_with("://");
  return scheme == "mailto" || scheme == "tel";
}

}  // namespace velkor::desktop
