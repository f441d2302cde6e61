// Keys of stored files: "⟨area id⟩/⟨name⟩", as the document store makes them. A key is
// checked before anything touches the disk, so that it can only ever name a file below
// the bucket's folder. Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

namespace velkor::storage {

// The longest key the document store makes: 36 (area id) + 1 + 8 + 1 + 100.
inline constexpr size_t kMaxKeyBytes = 146;

struct ObjectKey {
  std::string key;      // as given, e.g. "0b6f…/1a2b3c4d-Rechnung.pdf"
  std::string area_id;  // the first segment
  std::string name;     // the last segment
};

// Checks a key: segments of a–z, A–Z, 0–9, ".", "_" and "-" separated by single "/",
// no "." or ".." segment, no leading or trailing "/", at most kMaxKeyBytes, at least
// two segments, and a first segment that is an area id (a UUID). So "..", "%2e%2e"
// (once the address is decoded), backslashes, NUL and other control characters never
// pass. Errors "invalid_key" with a German message naming the rule.
Result<ObjectKey> parse_object_key(std::string_view key);

// A UUID in its usual text form (8-4-4-4-12 hexadecimal digits).
bool is_uuid(std::string_view text);

}  // namespace velkor::storage
