/*
 * Checks the exact bytes CsvWriter produces, including the byte-order mark, doubled quotes,
 * negative amounts and empty cells.
 */
#include "common/csv.h"

#include <gtest/gtest.h>

namespace velkor {
namespace {

TEST(Csv, WritesBomQuotedCellsSemicolonsAndCrLf) {
  CsvWriter w;
  w.add_row({"Kunde", "Betrag"});
  // The quotes and the ';' inside this name stay in one cell because the whole cell is quoted.
  w.add_row({"Müller \"Bau\"; GmbH", csv_amount(Cents(123456))});
  w.add_row({"", csv_amount(Cents(-50))});
  // A line break inside a cell is kept as it is, not escaped.
  w.add_row({"Zeile\nzwei", "0,00"});
  EXPECT_EQ(w.str(),
            "\xEF\xBB\xBF\"Kunde\";\"Betrag\"\r\n"
            "\"Müller \"\"Bau\"\"; GmbH\";\"1234,56\"\r\n"
            "\"\";\"-0,50\"\r\n"
            "\"Zeile\nzwei\";\"0,00\"\r\n");
}

TEST(Csv, EmptyDocumentIsJustTheByteOrderMark) { EXPECT_EQ(CsvWriter().str(), "\xEF\xBB\xBF"); }

}  // namespace
}  // namespace velkor
