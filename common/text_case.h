// Unicode case folding for comparisons that ignore case in every script ("Büro" and
// "BÜRO", "Straße" and "STRASSE" compare equal).
#pragma once

#include <string>
#include <string_view>

namespace velkor {

std::string fold_case(std::string_view utf8);

inline bool equal_ignoring_case(std::string_view a, std::string_view b) { return fold_case(a) == fold_case(b); }

}  // namespace velkor
