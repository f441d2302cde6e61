// The report CSV that opens in spreadsheet programs: UTF-8 with a byte-order mark,
// every cell in double quotes with inner quotes doubled, ";" between cells, CR LF
// after every row, amounts as euros with a decimal comma ("1234,56"). DATEV and
// auditor files have their own writers. A CsvWriter is not thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/money.h"

namespace velkor {

inline constexpr std::string_view kCsvContentType = "text/csv;charset=utf-8";

// One quoted cell: "a""b" for a"b.
std::string csv_cell(std::string_view text);
// An amount cell's text: "1234,56" (quoted like every cell when written).
std::string csv_amount(Cents amount);

class CsvWriter {
 public:
  CsvWriter();  // starts with the byte-order mark
  void add_row(const std::vector<std::string>& cells);
  const std::string& str() const { return out_; }

 private:
  std::string out_;
};

}  // namespace velkor
