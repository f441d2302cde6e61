// Names of files that the program saves into the download folder: cleaning a name
// that came from the interface, and finding a name that is still free. Pure functions
// apart from the FileSystem they are given; thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "commands/file_system.h"
#include "common/result.h"

namespace velkor::desktop {

// Takes the part after the last '/' or '\', trims dots and spaces at both ends, keeps
// the first 120 characters and replaces '"', '*', ':', '<', '>', '?', '|' and control
// characters by '_'. An empty result becomes "beleg". The result also stays within
// 240 bytes (on a character boundary), so that a numbered variant fits the 255-byte
// limit of Linux file names. Never contains '/', and is never "." or "..".
std::string clean_file_name(std::string_view name);

struct NameParts {
  std::string stem;
  std::string ending;  // with its dot, or empty
};
// Splits at the last '.'. A name without a dot, or whose only dot is its first
// character (".bashrc"), has no ending.
NameParts split_ending(std::string_view name);

// The first free name in `folder`: the name itself, then "stem (2).ending" up to
// "stem (998).ending". Answers the full path. Error "too_many" ("Zu viele gleichnamige
// Dateien im Download-Ordner.") when all of them exist.
Result<std::string> free_target_path(const FileSystem& fs, const std::string& folder, std::string_view name);

}  // namespace velkor::desktop
