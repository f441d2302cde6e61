/*
 * Turns a list of A1-style cells into a RowSheet and computes it: keys are upper-cased and
 * checked, formula texts are upper-cased and their ranges rewritten as ";" lists before
 * parse_formula, and other texts are reduced to a plain number. A RowEvaluation over that sheet
 * then computes the result cell and the formula cells, and the result cell's error wins over the
 * first failing formula cell in input order.
 */
#include "commerce/formula/grid.h"

#include <algorithm>

#include "commerce/formula/formula.h"
#include "commerce/formula/formula_errors.h"
#include "commerce/formula/named_rows.h"
#include "commerce/formula/names.h"
#include "common/decimal/decimal_text.h"
#include "common/decimal/white_space.h"

namespace velkor::commerce {
namespace {

struct Cell {
  int column;  // A = 1 … Z = 26, AA = 27 … ZZ = 702
  int row;
};

// Expects upper case. The scan stops after three letters, so "AAA1" counts three and is rejected;
// one to four digits without a leading zero keep the row within 1–9999, so std::stoi cannot
// overflow. Columns count in bijective base 26: "AB" → 1·26 + 2 = 28.
std::optional<Cell> parse_cell(std::string_view key) {
  size_t letters = 0;
  while (letters < key.size() && letters < 3 && key[letters] >= 'A' && key[letters] <= 'Z') ++letters;
  if (letters == 0 || letters > 2) return std::nullopt;
  const std::string_view digits = key.substr(letters);
  if (digits.empty() || digits.size() > 4 || digits[0] == '0') return std::nullopt;
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  int column = 0;
  for (size_t i = 0; i < letters; ++i) column = column * 26 + (key[i] - 'A' + 1);
  return Cell{column, std::stoi(std::string(digits))};
}

// Inverse of the column count in parse_cell: 28 → 27 % 26 = 1 gives "B", then 27 / 26 = 1 gives
// "A", so "AB".
std::string column_letters(int column) {
  std::string out;
  for (; column > 0; column = (column - 1) / 26) out.insert(out.begin(), static_cast<char>('A' + (column - 1) % 26));
  return out;
}

// Characters that continue a name: a range only counts as a whole word.
bool is_word_char(char c) {
  // ":" is no word character, so expand_ranges stops a word there; bytes from 0x80 count, so a
  // cell glued to an umlaut is part of a longer word and no cell.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
         static_cast<unsigned char>(c) >= 0x80;
}

std::string ascii_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// The number in a plain cell: everything but digits, ",", "." and "-" is dropped.
std::optional<decimal::Decimal> plain_value(std::string_view text) {
  // "1.234,50 €" keeps "1.234,50"; "abc" keeps nothing, which the grid treats as a cell without
  // value.
  std::string kept;
  for (char c : text)
    if ((c >= '0' && c <= '9') || c == ',' || c == '.' || c == '-') kept += c;
  return decimal::parse_decimal(kept);
}

}  // namespace

std::optional<std::string> cell_key(std::string_view key) {
  // Upper-cases before checking, so "a1" passes and the returned form is the one stored in the
  // sheet.
  std::string upper = ascii_upper(key);
  if (!parse_cell(upper)) return std::nullopt;
  return upper;
}

std::string expand_ranges(std::string_view formula) {
  std::string out;
  size_t i = 0;
  auto word_end = [&](size_t from) {
    while (from < formula.size() && is_word_char(formula[from])) ++from;
    return from;
  };
  while (i < formula.size()) {
    if (!is_word_char(formula[i])) {
      out += formula[i++];
      continue;
    }
    const size_t end = word_end(i);
    const std::string_view word = formula.substr(i, end - i);
    if (end < formula.size() && formula[end] == ':') {
      const size_t end2 = word_end(end + 1);
      auto from = parse_cell(word);
      auto to = parse_cell(formula.substr(end + 1, end2 - end - 1));
      if (from && to) {
        const int c1 = std::min(from->column, to->column), c2 = std::max(from->column, to->column);
        const int r1 = std::min(from->row, to->row), r2 = std::max(from->row, to->row);
        // A1:T20 is 20 × 20 = 400 cells and is expanded; A1:U20 is 420 and is copied as written,
        // where the ":" later fails in the lexer.
        if ((c2 - c1 + 1) * (r2 - r1 + 1) <= kMaxRangeCells) {
          std::string list;
          for (int c = c1; c <= c2; ++c)
            for (int r = r1; r <= r2; ++r) list += (list.empty() ? "" : ";") + column_letters(c) + std::to_string(r);
          out += list;
          i = end2;
          continue;
        }
      }
    }
    // Not a range: the word is copied, and a following ":" is copied as an ordinary character on
    // the next turn.
    out += word;
    i = end;
  }
  return out;
}

GridResult evaluate_grid(const std::vector<std::pair<std::string, std::string>>& cells, std::string_view result_cell) {
  RowSheet sheet;
  std::vector<size_t> formula_rows;
  for (const auto& [raw_key, text] : cells) {
    auto key = cell_key(raw_key);
    // Invalid keys are skipped, and a key already in the sheet keeps its first definition.
    if (!key || sheet.find(fold_name(*key))) continue;
    const std::string_view body = decimal::trim_white_space(text);
    if (body.starts_with('=')) {
      const std::string_view rest = body.substr(1);
      formula_rows.push_back(sheet.size());
      // Counts UTF-8 characters by skipping continuation bytes (10xxxxxx) in the text as written;
      // parse_formula then gets no limit, since range expansion may make the text far longer.
      if (static_cast<size_t>(std::count_if(rest.begin(), rest.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
          })) > kMaxFormulaLength) {
        sheet.add_parsed(*key, formula_errors::too_long());
      } else {
        sheet.add_parsed(*key, parse_formula(expand_ranges(ascii_upper(rest)), std::string::npos));
      }
    } else {
      sheet.add_value(*key, plain_value(text));
    }
  }

  RowEvaluation evaluation(sheet, {});
  GridResult result;
  // A result cell that is invalid or absent yields neither value nor error.
  auto key = cell_key(decimal::trim_white_space(result_cell));
  std::optional<size_t> index;
  if (key) index = sheet.find(fold_name(*key));
  if (index) {
    auto value = evaluation.row_value(*index);
    if (value) {
      result.value = *value;
    } else if (std::find(formula_rows.begin(), formula_rows.end(), *index) != formula_rows.end()) {
      result.error = value.error();  // a plain cell without value is no error
    }
  }
  // Unless the result cell failed, formula cells are computed in input order and the first error
  // is kept, even when the result cell has a value.
  for (size_t row : formula_rows) {
    if (result.error) break;
    auto value = evaluation.row_value(row);
    if (!value) result.error = value.error();
  }
  return result;
}

}  // namespace velkor::commerce
