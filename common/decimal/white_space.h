// White space as people paste it into number and formula fields: ASCII blanks,
// tabs and line breaks plus the Unicode spaces that spreadsheets and banking
// pages put between digits. Pure functions; thread-safe.
#pragma once

#include <cstddef>
#include <string_view>

namespace velkor::decimal {

// Length in bytes of the white-space character at the start of `s`, or 0.
size_t white_space_length(std::string_view s);

// `s` without leading and trailing white space.
std::string_view trim_white_space(std::string_view s);

}  // namespace velkor::decimal
