// How names in formulas, rows and cells are compared: trimmed and without regard
// to case, so "[Miete Büro]" finds the row "miete BÜRO ". Pure; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace velkor::commerce {

// The comparison key of a name: trimmed and lower-cased by the Unicode rules
// (ASCII on a fast path). Invalid UTF-8 bytes become U+FFFD.
std::string fold_name(std::string_view name);

}  // namespace velkor::commerce
