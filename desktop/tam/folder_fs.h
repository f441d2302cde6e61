// The disk as the company folder sees it: directory listings with kind, size, time and
// link flag, canonical paths, bounded reads and the few writes of the machine settings.
// The rules above it are tested on real temporary folders through PosixFolderFs;
// PosixFolderFs is stateless and thread-safe. Errors carry the system's text in `detail`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace velkor::tam {

enum class EntryKind : uint8_t { kFile, kDirectory, kOther };

// One raw entry of a listing. A link is reported as a link and never followed.
struct DirEntry {
  std::string name;
  EntryKind kind = EntryKind::kOther;
  bool link = false;
  bool failed = false;              // the entry vanished or could not be examined
  uint64_t bytes = 0;               // size of a regular file, else 0
  std::optional<int64_t> modified;  // seconds since 1970; none before 1970
};

enum class PathKind : uint8_t { kMissing, kFile, kDirectory, kOther };

// A file read through one open: the canonical path is that of the file the bytes came
// from, even when a name along the way is swapped meanwhile.
struct OpenedFile {
  std::string canonical;
  std::string bytes;
};

class FolderFs {
 public:
  virtual ~FolderFs() = default;

  // Every entry of a directory except "." and "..", in the order the system returns
  // them. Error code "io" when the directory cannot be opened or read.
  virtual Result<std::vector<DirEntry>> list(const std::string& dir) const = 0;
  // The number of raw entries of a directory (no filters, no per-entry calls).
  virtual Result<uint64_t> count(const std::string& dir) const = 0;
  // The absolute path with every link and "." / ".." resolved; the target must exist.
  virtual Result<std::string> canonical(const std::string& path) const = 0;
  // What is at a path, following links.
  virtual PathKind kind(const std::string& path) const = 0;
  // At most `max_bytes` from the start of a regular file (following links).
  virtual Result<std::string> read_prefix(const std::string& path, size_t max_bytes) const = 0;
  // read_prefix together with the canonical path of the opened file.
  virtual Result<OpenedFile> read_resolved(const std::string& path, size_t max_bytes) const = 0;

  // Creates the directory and its parents; an existing directory is not an error.
  virtual Status create_directories(const std::string& path) = 0;
  // Creates or truncates a file and writes it whole (synced); never follows a link.
  virtual Status write_file(const std::string& path, std::string_view bytes) = 0;
  // Replaces `to` by `from` in one step.
  virtual Status rename(const std::string& from, const std::string& to) = 0;
};

class PosixFolderFs final : public FolderFs {
 public:
  Result<std::vector<DirEntry>> list(const std::string& dir) const override;
  Result<uint64_t> count(const std::string& dir) const override;
  Result<std::string> canonical(const std::string& path) const override;
  PathKind kind(const std::string& path) const override;
  Result<std::string> read_prefix(const std::string& path, size_t max_bytes) const override;
  Result<OpenedFile> read_resolved(const std::string& path, size_t max_bytes) const override;
  Status create_directories(const std::string& path) override;
  Status write_file(const std::string& path, std::string_view bytes) override;
  Status rename(const std::string& from, const std::string& to) override;
};

// Joins a directory and a name with one '/'.
std::string join_path(std::string_view dir, std::string_view name);

}  // namespace velkor::tam
