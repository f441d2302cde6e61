// The interface built into the executable: each file of web/dist compressed with
// Brotli at build time (embed_assets), looked up by the path of a request under the
// program's own scheme. The table is built once at start and then only read, so
// lookups are thread-safe.
#pragma once

#include <cstddef>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"

namespace velkor::desktop {

struct EmbeddedAsset {
  const char* path;  // "/index.html", "/assets/index-abc.js"
  const char* mime;
  const unsigned char* data;  // Brotli stream
  size_t size;
  size_t raw_size;
};

// The assets linked into this executable (generated at build time).
std::span<const EmbeddedAsset> embedded_assets();

class AssetTable {
 public:
  explicit AssetTable(std::span<const EmbeddedAsset> assets);

  // The asset for a request path. "/" and paths of the interface's own views (no dot
  // in the last segment, not below /assets/) answer index.html, so that reloading a
  // view works; query and fragment are ignored. nullptr when nothing matches; a path
  // with ".." or "//" never matches.
  const EmbeddedAsset* resolve(std::string_view request_path) const;
  size_t size() const { return by_path_.size(); }

 private:
  std::map<std::string, const EmbeddedAsset*, std::less<>> by_path_;
};

// The asset's bytes. Error "asset_corrupt" when the stream does not decode to raw_size bytes.
Result<std::string> decompress(const EmbeddedAsset& asset);

// The media type for a file name, by ending; "application/octet-stream" when unknown.
const char* mime_type_for(std::string_view path);

}  // namespace velkor::desktop
