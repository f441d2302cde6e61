/*
 * POSIX implementation of PosixFolderFs: it lists and counts directory entries, resolves canonical
 * paths, reads a size-capped prefix of a regular file, and writes, creates and renames. The read
 * paths go through open_regular, which checks the type on the opened descriptor, then
 * read_and_close, which closes that descriptor on every path. Each failure becomes an "io" error
 * carrying strerror's text for the errno saved where the failure happened.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "tam/folder_fs.h"

namespace velkor::tam {
namespace {

Error os_error(int err) { return make_error("io", "", std::strerror(err)); }

// Closes the directory stream when its scope ends, so the early error returns in list and count
// release it; copying is deleted so the stream cannot be closed twice.
class DirCloser {
 public:
  explicit DirCloser(DIR* d) : d_(d) {}
  ~DirCloser() {
    if (d_ != nullptr) ::closedir(d_);
  }
  DirCloser(const DirCloser&) = delete;
  DirCloser& operator=(const DirCloser&) = delete;

 private:
  DIR* d_;
};

// "." and ".." are neither reported nor counted.
bool is_dot_or_dotdot(const char* n) { return n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')); }

}  // namespace

std::string join_path(std::string_view dir, std::string_view name) {
  std::string out(dir);
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

Result<std::vector<DirEntry>> PosixFolderFs::list(const std::string& dir) const {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return os_error(errno);
  DirCloser closer(d);
  // fstatat resolves each name against this descriptor, so no full path is rebuilt for each entry.
  int fd = ::dirfd(d);
  std::vector<DirEntry> out;
  for (;;) {
    // readdir returns null both at the end and on error; resetting errno first is what tells the
    // two apart.
    errno = 0;
    dirent* e = ::readdir(d);
    if (e == nullptr) {
      if (errno != 0) return os_error(errno);
      break;
    }
    if (is_dot_or_dotdot(e->d_name)) continue;
    DirEntry entry;
    entry.name = e->d_name;
    struct stat st;
    // The size and time come with the one stat the entry needs anyway; lstat semantics
    // so that a link reports itself instead of its target.
    if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      // An entry that cannot be stat'ed, for example one that has vanished, is still listed,
      // flagged failed and without a kind.
      entry.failed = true;
    } else if (S_ISLNK(st.st_mode)) {
      // A link gets no kind, size or time; callers decide whether to follow it.
      entry.link = true;
    } else {
      entry.kind = S_ISDIR(st.st_mode)   ? EntryKind::kDirectory
                   : S_ISREG(st.st_mode) ? EntryKind::kFile
                                         : EntryKind::kOther;
      if (entry.kind == EntryKind::kFile) entry.bytes = static_cast<uint64_t>(st.st_size);
      // A time before the epoch leaves modified unset.
      if (st.st_mtim.tv_sec >= 0) entry.modified = static_cast<int64_t>(st.st_mtim.tv_sec);
    }
    out.push_back(std::move(entry));
  }
  return out;
}

Result<uint64_t> PosixFolderFs::count(const std::string& dir) const {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return os_error(errno);
  DirCloser closer(d);
  uint64_t n = 0;
  for (;;) {
    errno = 0;
    dirent* e = ::readdir(d);
    if (e == nullptr) {
      if (errno != 0) return os_error(errno);
      return n;
    }
    if (!is_dot_or_dotdot(e->d_name)) ++n;
  }
}

Result<std::string> PosixFolderFs::canonical(const std::string& path) const {
  // An empty path is reported as missing without calling realpath.
  if (path.empty()) return os_error(ENOENT);
  // With a null buffer, realpath allocates the result, which is freed right after it is copied.
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return os_error(errno);
  std::string out(resolved);
  std::free(resolved);
  return out;
}

PathKind PosixFolderFs::kind(const std::string& path) const {
  struct stat st;
  // stat follows links, so a link reports its target's kind, and a dangling link counts as
  // missing.
  if (::stat(path.c_str(), &st) != 0) return PathKind::kMissing;
  if (S_ISDIR(st.st_mode)) return PathKind::kDirectory;
  if (S_ISREG(st.st_mode)) return PathKind::kFile;
  return PathKind::kOther;
}

namespace {

// Opens a regular file for reading. O_NONBLOCK: a FIFO planted in the folder must not
// hang the reader.
Result<int> open_regular(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return os_error(errno);
  struct stat st;
  // The type is checked on what was actually opened, so a name swapped after an earlier check
  // cannot let a directory or device through; a non-regular file gives EINVAL.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return os_error(EINVAL);
  }
  return fd;
}

// Reads at most max_bytes and closes the descriptor.
Result<std::string> read_and_close(int fd, size_t max_bytes) {
  std::string out;
  // The buffer starts at no more than 64 KiB and doubles up to max_bytes; with max_bytes 200000 it
  // grows 65536, 131072, 200000. With max_bytes 0 nothing is read.
  out.resize(std::min<size_t>(max_bytes, 64 * 1024));
  size_t have = 0;
  while (have < max_bytes) {
    if (have == out.size()) out.resize(std::min(max_bytes, out.size() * 2));
    ssize_t n = ::read(fd, out.data() + have, out.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      return os_error(err);
    }
    // End of file came before the limit.
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  ::close(fd);
  out.resize(have);
  return out;
}

}  // namespace

Result<std::string> PosixFolderFs::read_prefix(const std::string& path, size_t max_bytes) const {
  auto fd = open_regular(path);
  if (!fd) return fd.error();
  return read_and_close(*fd, max_bytes);
}

Result<OpenedFile> PosixFolderFs::read_resolved(const std::string& path, size_t max_bytes) const {
  auto fd = open_regular(path);
  if (!fd) return fd.error();
  OpenedFile out;
  char link[PATH_MAX + 1];
  std::string proc = "/proc/self/fd/" + std::to_string(*fd);
  // The /proc link of the open descriptor names the file actually opened. readlink adds no
  // terminator, so exactly n bytes are taken.
  ssize_t n = ::readlink(proc.c_str(), link, PATH_MAX);
  if (n > 0) {
    out.canonical.assign(link, static_cast<size_t>(n));
  } else {
    // Without /proc the name is resolved separately (a swap in between goes unseen).
    auto c = canonical(path);
    if (!c) {
      ::close(*fd);
      // The descriptor is closed here because read_and_close does not run on this path.
      return c.error();
    }
    out.canonical = *c;
  }
  auto bytes = read_and_close(*fd, max_bytes);
  if (!bytes) return bytes.error();
  out.bytes = std::move(bytes).value();
  return out;
}

Status PosixFolderFs::create_directories(const std::string& path) {
  struct stat st;
  // An existing directory counts as success; an existing non-directory stops with ENOTDIR.
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? ok_status() : Status(os_error(ENOTDIR));
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    // Parents are created first, recursing until an existing ancestor or the leading slash is
    // reached; a path without '/' has no parent step.
    auto made = create_directories(path.substr(0, slash));
    if (!made) return made;
  }
  // EEXIST is accepted, which covers a directory made between the stat and the mkdir.
  if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return os_error(errno);
  return ok_status();
}

Status PosixFolderFs::write_file(const std::string& path, std::string_view bytes) {
  // O_NOFOLLOW makes the open fail when the final name is a symbolic link, so nothing is written
  // through a link; O_TRUNC discards the old contents.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return os_error(errno);
  while (!bytes.empty()) {
    // write may take fewer bytes than offered; the written part is dropped and the rest is tried
    // again.
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      return os_error(err);
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  // fsync surfaces write-back errors before success is returned, and a failing close is reported
  // too.
  if (::fsync(fd) != 0) {
    int err = errno;
    ::close(fd);
    return os_error(err);
  }
  if (::close(fd) != 0) return os_error(errno);
  return ok_status();
}

Status PosixFolderFs::rename(const std::string& from, const std::string& to) {
  // POSIX rename replaces an existing `to` in one step when both paths lie on one file system.
  if (::rename(from.c_str(), to.c_str()) != 0) return os_error(errno);
  return ok_status();
}

}  // namespace velkor::tam
