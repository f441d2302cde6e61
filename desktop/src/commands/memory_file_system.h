// The in-memory twin of FileSystem for tests: files and directories in maps, with
// switches that make writes fail the way a full or read-only disk does. One test
// thread at a time.
#pragma once

#include <map>
#include <set>
#include <string>

#include "commands/file_system.h"

namespace velkor::desktop {

class MemoryFileSystem final : public FileSystem {
 public:
  std::map<std::string, std::string> files;
  std::set<std::string> directories;
  bool disk_full = false;  // writes fail with "No space left on device"
  bool read_only = false;  // every change fails with "Read-only file system"

  bool exists(const std::string& path) const override { return files.contains(path) || directories.contains(path); }
  Status create_directories(const std::string& path) override {
    if (directories.contains(path)) return ok_status();
    if (files.contains(path)) return make_error("io", "", "Not a directory");
    if (read_only) return make_error("io", "", "Read-only file system");
    for (std::string p = path; !p.empty() && p != "/"; p = parent_path(p)) directories.insert(p);
    return ok_status();
  }
  Status write_new_file(const std::string& path, std::string_view bytes) override {
    if (exists(path)) return make_error("exists", "", "File exists");
    return put(path, bytes);
  }
  Status replace_file(const std::string& path, std::string_view bytes) override { return put(path, bytes); }
  Result<std::string> read_file(const std::string& path) const override {
    auto it = files.find(path);
    if (it == files.end()) return make_error("missing", "", "No such file or directory");
    return it->second;
  }
  Status remove_file(const std::string& path) override {
    if (read_only && files.contains(path)) return make_error("io", "", "Read-only file system");
    files.erase(path);
    return ok_status();
  }

 private:
  Status put(const std::string& path, std::string_view bytes) {
    if (read_only) return make_error("io", "", "Read-only file system");
    if (!directories.contains(parent_path(path))) return make_error("io", "", "No such file or directory");
    if (disk_full) return make_error("io", "", "No space left on device");
    files[path] = std::string(bytes);
    return ok_status();
  }
};

}  // namespace velkor::desktop
