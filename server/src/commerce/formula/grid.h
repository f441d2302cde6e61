// The grid ("Tabellenblatt mit A1-Zellen"): cells A1 … ZZ9999 holding numbers or
// formulas over other cells, with ranges such as A1:B3. Evaluated lazily like named
// rows, so cycles fail with "Ringbezug über „A1"." Pure; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/decimal/decimal.h"
#include "common/result.h"

namespace velkor::commerce {

inline constexpr int kMaxRangeCells = 400;

// The upper-case key of a cell ("a1" → "A1"): one or two letters and a row 1–9999
// without leading zero; nullopt for anything else.
std::optional<std::string> cell_key(std::string_view key);

// Replaces every range "A1:B2" by its cells joined with ";" ("A1;A2;B1;B2": columns
// from the smaller to the larger letter, rows ascending within each). A range of
// more than 400 cells stays as written, so the formula fails at ":".
// `formula` is expected upper-case.
std::string expand_ranges(std::string_view formula);

struct GridResult {
  std::optional<decimal::Decimal> value;  // the result cell's value, if it has one
  std::optional<Error> error;             // the result cell's error, else the first error of any cell
};

// Cells in input order: key → text. A text starting with "=" is a formula (the
// rest upper-cased, ranges expanded); any other text is a number after removing
// every character but digits, ",", "." and "-" (nothing left: no value). Keys
// that are no cell key are ignored; of two equal keys the first counts. A formula
// may hold at most 10 000 characters before its ranges are expanded.
GridResult evaluate_grid(const std::vector<std::pair<std::string, std::string>>& cells, std::string_view result_cell);

}  // namespace velkor::commerce
