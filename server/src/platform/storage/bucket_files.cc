/*
 * Stores object bytes as files under a root directory in two steps. stage writes the bytes to a
 * uniquely named file in .incoming and syncs it; commit then links that file to the key's path, or
 * discard drops it, so commit never exposes a partly written file under a key. read, remove and
 * path_of address files as root plus the key's string. open creates the directories, limits the
 * root to its owner and empties .incoming, and must run before the other calls.
 */
#include "platform/storage/bucket_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "common/crypto.h"

namespace velkor::storage {
namespace {

namespace fs = std::filesystem;

Error io_error(const std::string& what, int err) {
  return make_error("storage_io", "Die Datei lässt sich nicht speichern oder lesen.", what + ": " + std::strerror(err));
}

}  // namespace

Result<BucketFiles> BucketFiles::open(const std::string& root) {
  BucketFiles files;
  std::error_code ec;
  fs::create_directories(fs::path(root) / ".incoming", ec);
  if (ec) return make_error("storage_io", "Der Ablageordner " + root + " lässt sich nicht anlegen.", ec.message());
  // Only the owner may read, write or enter the root; every other permission bit is cleared.
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::replace, ec);
  // canonicalizing makes the root absolute, free of symlinks and of . or .. parts, so later paths
  // do not depend on the working directory.
  files.root_ = fs::weakly_canonical(root).string();
  files.incoming_ = files.root_ + "/.incoming";
  // Leftovers of an interrupted upload.
  for (const auto& entry : fs::directory_iterator(files.incoming_, ec)) fs::remove(entry.path(), ec);
  return files;
}

// The key is appended as is, so a key with slashes lands in subdirectories, which commit creates.
std::string BucketFiles::path_of(const ObjectKey& key) const { return root_ + "/" + key.key; }

Result<std::string> BucketFiles::stage(std::string_view bytes) const {
  std::string path = incoming_ + "/" + random_uuid();
  // O_EXCL fails instead of reusing an existing name, and mode 0600 keeps the staged bytes
  // readable only by the owner.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return io_error("open " + path, errno);
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    // A write interrupted by a signal is retried, and a short write just shrinks bytes and loops
    // again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int err = errno;
      ::close(fd);
      ::unlink(path.c_str());
      return io_error("write " + path, err);
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  // On disk before the database says the file exists.
  if (::fdatasync(fd) != 0 || ::close(fd) != 0) {
    int err = errno;
    ::unlink(path.c_str());
    return io_error("sync " + path, err);
  }
  return path;
}

Status BucketFiles::commit(const std::string& staged, const ObjectKey& key) const {
  std::string target = path_of(key);
  std::error_code ec;
  fs::create_directories(fs::path(target).parent_path(), ec);
  if (ec) {
    ::unlink(staged.c_str());
    return make_error("storage_io", "Der Ablageordner lässt sich nicht anlegen.", ec.message());
  }
  // link() refuses an existing name atomically; rename() would replace it.
  int rc = ::link(staged.c_str(), target.c_str());
  int err = errno;
  ::unlink(staged.c_str());
  if (rc == 0) return ok_status();
  // An existing object under the key yields duplicate, not an I/O error, and stays untouched.
  if (err == EEXIST) return make_error("duplicate", "The resource already exists", key.key);
  return io_error("link " + target, err);
}

Result<std::string> BucketFiles::read(const ObjectKey& key) const {
  std::string path = path_of(key);
  // O_NOFOLLOW refuses a symbolic link at the final component of the key's path.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    if (errno == ENOENT) return make_error("not_found", "Object not found", key.key);
    return io_error("open " + path, errno);
  }
  struct stat st {};
  std::string out;
  // The fstat size only reserves capacity; the loop reads until end of file in any case.
  if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
  char buf[1 << 16];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      return io_error("read " + path, err);
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

Status BucketFiles::remove(const ObjectKey& key) const {
  std::string path = path_of(key);
  // A file that is already gone counts as removed, so repeating remove succeeds.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return io_error("unlink " + path, errno);
  return ok_status();
}

// Drops a staged file that will not be committed, and ignores any unlink error.
void BucketFiles::discard(const std::string& staged) const { ::unlink(staged.c_str()); }

}  // namespace velkor::storage
