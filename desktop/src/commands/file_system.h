// The file system as the local commands see it: a few whole-file operations, so that
// the rules above them are tested against a twin that can fail on purpose (disk full,
// read-only folder). PosixFileSystem is stateless and thread-safe. Errors carry the
// operating system's own text in `detail`; the commands put it after their German prefix.
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

namespace velkor::desktop {

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // True when anything of that name is there: file, directory, or a link (even a broken one).
  virtual bool exists(const std::string& path) const = 0;
  // Creates the directory and its parents; an existing directory is not an error.
  virtual Status create_directories(const std::string& path) = 0;
  // Writes a file that must not exist yet; never follows a link and never replaces
  // anything. Error code "exists" when the name was taken meanwhile, "io" otherwise.
  virtual Status write_new_file(const std::string& path, std::string_view bytes) = 0;
  // Replaces the file's content as a whole (temporary file, then rename).
  virtual Status replace_file(const std::string& path, std::string_view bytes) = 0;
  // Error code "missing" when there is no such file.
  virtual Result<std::string> read_file(const std::string& path) const = 0;
  // A missing file is not an error.
  virtual Status remove_file(const std::string& path) = 0;
};

class PosixFileSystem final : public FileSystem {
 public:
  bool exists(const std::string& path) const override;
  Status create_directories(const std::string& path) override;
  Status write_new_file(const std::string& path, std::string_view bytes) override;
  Status replace_file(const std::string& path, std::string_view bytes) override;
  Result<std::string> read_file(const std::string& path) const override;
  Status remove_file(const std::string& path) override;
};

// The folder part of a path ("/a/b/c.txt" → "/a/b"); "" for a bare name.
std::string parent_path(const std::string& path);

}  // namespace velkor::desktop
