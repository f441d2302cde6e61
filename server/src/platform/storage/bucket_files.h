// The files of one bucket on disk: ⟨root⟩/⟨key⟩, written to a temporary file first
// and then linked into place, which fails when the key exists, so a file is never
// overwritten and never seen half-written. Keys must have passed parse_object_key.
// Thread-safe (the file system arbitrates).
#pragma once

#include <string>

#include "common/result.h"
#include "platform/storage/object_key.h"

namespace velkor::storage {

class BucketFiles {
 public:
  // Creates the folders (mode 0700) if needed. Errors "storage_io".
  static Result<BucketFiles> open(const std::string& root);

  // A new temporary file holding `bytes`, flushed to disk; its path.
  Result<std::string> stage(std::string_view bytes) const;
  // Moves a staged file to the key. Errors "duplicate" when the key exists,
  // "storage_io" otherwise. The staged file is gone afterwards either way.
  Status commit(const std::string& staged, const ObjectKey& key) const;
  // Errors "not_found", "storage_io".
  Result<std::string> read(const ObjectKey& key) const;
  // Removes the file; a missing file is not an error.
  Status remove(const ObjectKey& key) const;
  void discard(const std::string& staged) const;

  const std::string& root() const { return root_; }

 private:
  std::string path_of(const ObjectKey& key) const;
  std::string root_;
  std::string incoming_;
};

}  // namespace velkor::storage
