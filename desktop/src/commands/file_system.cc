/*
 * Implements the whole-file operations on POSIX calls. Writes go through write_all_and_close(),
 * which loops over short writes, syncs and closes. Every failure becomes an Error whose detail is
 * strerror's text, with the codes "exists" and "missing" singled out where callers branch on them.
 */
#include "commands/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velkor::desktop {
namespace {

// The message is left empty because callers add their own German prefix to the detail.
Error os_error(const std::string& code, int err) { return make_error(code, "", std::strerror(err)); }

// Writes all bytes to an open descriptor and closes it; a short write (disk full) is an error.
Status write_all_and_close(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    // An interrupted write is retried, and a partial write advances the view so that only the rest
    // is written again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      return os_error("io", err);
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  // fsync comes before success, so the bytes have been flushed when the command answers.
  if (::fsync(fd) != 0 || ::close(fd) != 0) return os_error("io", errno);
  return ok_status();
}

}  // namespace

std::string parent_path(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return "";
  // "/a" gives "/" rather than an empty string.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool PosixFileSystem::exists(const std::string& path) const {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

Status PosixFileSystem::create_directories(const std::string& path) {
  struct stat st;
  // stat follows links, so a link to a directory counts as existing, and any other existing entry
  // fails as not a directory.
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return ok_status();
    return os_error("io", ENOTDIR);
  }
  std::string parent = parent_path(path);
  if (!parent.empty() && parent != path) {
    auto made = create_directories(parent);
    if (!made) return made;
  }
  // EEXIST is tolerated for a directory that appeared in the meantime.
  if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return os_error("io", errno);
  return ok_status();
}

Status PosixFileSystem::write_new_file(const std::string& path, std::string_view bytes) {
  // O_EXCL together with O_NOFOLLOW makes the open fail when any entry, a link included, holds the
  // name, so nothing is replaced or written through a link.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return os_error(errno == EEXIST ? "exists" : "io", errno);
  auto written = write_all_and_close(fd, bytes);
  // A half-written file would look like a good one in the download folder.
  if (!written) ::unlink(path.c_str());
  return written;
}

Status PosixFileSystem::replace_file(const std::string& path, std::string_view bytes) {
  std::string temp = path + ".neu";
  // O_TRUNC overwrites an existing ".neu" file instead of failing on it.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return os_error("io", errno);
  auto written = write_all_and_close(fd, bytes);
  if (!written) {
    ::unlink(temp.c_str());
    return written;
  }
  // rename swaps the new content in as a whole, so readers see either the old file or the new one.
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return os_error("io", err);
  }
  return ok_status();
}

Result<std::string> PosixFileSystem::read_file(const std::string& path) const {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return os_error(errno == ENOENT ? "missing" : "io", errno);
  std::string out;
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      return os_error("io", err);
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

Status PosixFileSystem::remove_file(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return os_error("io", errno);
  return ok_status();
}

}  // namespace velkor::desktop
