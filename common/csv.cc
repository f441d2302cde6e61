/*
 * Builds report CSV text in memory: csv_cell quotes one value, and CsvWriter::add_row joins quoted
 * cells with ';' and ends each row with CR LF.
 */
#include "common/csv.h"

namespace velkor {

std::string csv_cell(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // A quote is written twice, so a"b becomes "a""b"; every other byte, including ';' and line
    // breaks, is copied as it is.
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string csv_amount(Cents amount) { return format_edit(amount); }

CsvWriter::CsvWriter() : out_("\xEF\xBB\xBF") {}

void CsvWriter::add_row(const std::vector<std::string>& cells) {
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out_ += ';';
    out_ += csv_cell(cells[i]);
  }
  out_ += "\r\n";
}

}  // namespace velkor
