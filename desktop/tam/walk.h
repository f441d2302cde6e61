// The walk that reads the company folder into an index: depth first, one record per
// visible file and directory plus counters. It stops at 80 000 entries (checked before
// each directory, so the last directory is always listed whole) and does not read
// below 14 levels. Links are counted, never followed. One walk per thread; the
// progress counter may be read from other threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tam/gate.h"
#include "tam/world.h"

namespace velkor::tam {

struct IndexEntry {
  std::string key;       // path below the root, '/'-separated, in the file system's spelling
  uint64_t bytes = 0;    // 0 for directories
  int64_t modified = 0;  // seconds since 1970, valid when has_modified
  uint32_t name_at = 0;  // where the last segment starts in key
  bool directory = false;
  bool has_modified = false;

  std::string_view name() const { return std::string_view(key).substr(name_at); }
  std::string_view area() const { return std::string_view(key).substr(0, key.find('/')); }
};

// {schluessel, name, ordner, bytes, geaendert, bereich, endung}
Json to_json(const IndexEntry& e);

struct WalkCounters {
  uint64_t dateien = 0;
  uint64_t ordner = 0;
  uint64_t bytes = 0;
  uint64_t gesperrt = 0;
  uint64_t uebersprungen = 0;
  uint64_t verknuepfungen = 0;
};

struct FolderIndex {
  std::string root;                 // canonical path the walk started at
  std::string wurzel;               // its display form
  std::vector<IndexEntry> entries;  // walk order
  int64_t gebaut_am = 0;
  uint64_t dauer_ms = 0;
  WalkCounters counters;
  bool gedeckelt = false;
  uint64_t wurzel_eintraege_damals = 0;
};

struct WalkLimits {
  size_t max_entries = 80000;
  uint32_t max_depth = 14;  // directories at this depth are listed but not read
};

// Reads the folder below `root` (canonical). Unreadable directories and entries only
// raise counters; `progress` holds the number of entries collected so far. Throws only
// what the allocator throws.
FolderIndex walk(const World& w, const std::string& root, std::atomic<uint64_t>& progress, WalkLimits limits = {});

}  // namespace velkor::tam
