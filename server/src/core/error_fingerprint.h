// The error book keeps one entry per kind of error. Two reports are the same kind when
// source, place and their text agree once the changing parts are blanked out: ids,
// date-times, numbers and short quoted values. The page computes the same value for its
// own reports; both are tested on one case file.
#pragma once

#include <string>
#include <string_view>

namespace velkor::core {

// The text with UUIDs as <id>, date-times as <zeit>, digit runs as <n> and quoted parts
// of up to 80 characters as "…" or '…'.
std::string normalise_error_text(std::string_view text);

// source|place|normalised text, trimmed, at most 160 characters (counted as the page
// counts them, in UTF-16 units).
std::string error_fingerprint(std::string_view source, std::string_view place, std::string_view text);

}  // namespace velkor::core
