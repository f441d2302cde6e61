// Names in the document store: the safe file name, the storage key
// "⟨area id⟩/⟨8 characters of a random UUID⟩-⟨safe name⟩" and the display of sizes.
// The key's first segment is the area id and selects the backend that holds the file.
// Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velkor {

// Decomposes to base letters and drops combining marks ("Müller" → "Muller"), replaces
// every character other than a–z, A–Z, 0–9, ".", "_" and "-" by "_" (one per
// character, not per byte), and cuts to 100 characters. Invalid UTF-8 bytes become "_".
std::string safe_file_name(std::string_view name);

// The key for a new upload. `uuid` is a random UUID text; its first 8 characters are used.
std::string storage_key(std::string_view area_id, std::string_view uuid, std::string_view file_name);

// Base-1024 sizes: whole bytes ("512 B"), larger units with one decimal ("1,5 KB",
// "12,0 MB"); a missing size shows "—".
std::string format_file_size(std::optional<int64_t> bytes);

}  // namespace velkor
