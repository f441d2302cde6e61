// Path texts of the company folder: the display form every reported or stored path
// takes, the key of a canonical path below the root (compared segment by segment,
// never as a string prefix), and the places the folder search looks at, for Linux
// (home and mount points) and for Windows (profile and drive letters). Pure functions.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velkor::tam {

// UTF-8 with every invalid sequence replaced by U+FFFD (one per maximal invalid part).
std::string lossy_utf8(std::string_view bytes);

// The text without Unicode white space at both ends; `text` must be valid UTF-8.
std::string_view trim_white_space(std::string_view text);

// Lossy text of a path, with the Windows verbatim prefixes taken off:
// "\\?\UNC\server\share" → "\\server\share", "\\?\C:\x" → "C:\x"; anything else unchanged.
std::string display_form(std::string_view path);

// The key of `canonical` below `root` (both canonical, '/'-separated): "" for the root
// itself, "a/b" for root + "/a/b", none when it lies outside. "/data/tam-alt" is not
// inside "/data/tam".
std::optional<std::string> key_below(std::string_view root, std::string_view canonical);

// The path and its parents, at most `limit` in all, nearest first: "/a/b/c" →
// "/a/b/c", "/a/b", "/a", "/".
std::vector<std::string> path_and_ancestors(const std::string& path, size_t limit);

// Where the cloud drive's folder usually lies.
inline constexpr const char* kDriveFolderNames[] = {"Google Drive-Streaming", "Google Drive", "GoogleDrive",
                                                    "Google Drive Streaming"};
inline constexpr const char* kDriveSubFolderNames[] = {"Meine Ablage", "My Drive", "Geteilte Ablagen", "Shared drives"};

struct SearchBase {
  std::string path;
  bool drive_root = false;
  bool operator==(const SearchBase&) const = default;
};

// The search bases in order: profile/drive folder/sub-folder (16), profile/sub-folder
// (4), then for each drive root the root joined with each sub-folder and the root
// itself. `separator` is '/' on Linux and '\\' on Windows.
std::vector<SearchBase> search_bases(const std::optional<std::string>& profile,
                                     const std::vector<std::string>& drive_roots, char separator);

// Windows: "A:\" to "Z:\" for the letters whose root is a directory.
std::vector<std::string> windows_drive_roots(const std::function<bool(const std::string&)>& is_directory);

// Windows: whether a reparse point's tag names another place (symbolic links,
// junctions, mount points) rather than holding data of its own (cloud placeholders,
// deduplicated files), i.e. the tag's name-surrogate bit.
bool is_name_surrogate(uint32_t reparse_tag);

// Windows: a folder below the per-user local application data folder (LOCALAPPDATA);
// none without it. "C:\Users\eva\AppData\Local" and "TAM-Schleuse" give
// "C:\Users\eva\AppData\Local\TAM-Schleuse".
std::optional<std::string> windows_local_folder(const std::optional<std::string>& local_app_data,
                                                const std::string& name);

// Linux counterpart of the drive letters: the mount points of the mount table
// (/proc/self/mounts text) that can hold files of a person, in table order, once each.
// Kernel and pseudo file systems and the system's own trees (/proc, /sys, /dev, /run
// except /run/media, /boot, /snap) are left out.
std::vector<std::string> mount_points(std::string_view mount_table);

}  // namespace velkor::tam
