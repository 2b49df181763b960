// The table reader: file syntax, typed cell reads and the errors that point at a cell.
#include "engine/app/table_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using eng::TableColumnType;
using eng::TableError;
using eng::TableFile;
using testing::HasSubstr;

// One column per type, so a single row can exercise every cell kind.
const char* kHeader =
    "id\tn\tf\ts\tia\tfa\tsa\n"
    "int\tint\tfloat\tstring\tint[]\tfloat[]\tstring[]\n";

TableFile OneRow(const std::string& row) {
  return TableFile::Parse(std::string(kHeader) + row + "\n", "t.k");
}

TEST(TableReader, ReadsEveryCellKindIncludingEmptyCellsAndPieces) {
  // An empty piece inside an array is a value, not a gap: "3,,4" reads as 3, 0, 4, and the
  // trailing comma in "x, y," adds a last empty string. Spaces are kept in strings and in string
  // pieces.
  const TableFile file = OneRow("7\t+3\t-0.04\t a b \t3,,4\t1.5,,2\tx, y,");
  ASSERT_EQ(file.Rows().size(), 1u);
  const auto& row = file.Rows()[0];
  EXPECT_EQ(row.Line(), 3);
  EXPECT_EQ(row.GetInt(0), 7);
  EXPECT_EQ(row.GetInt(1), 3);
  EXPECT_FLOAT_EQ(row.GetFloat(2), -0.04f);
  EXPECT_EQ(row.GetString(3), " a b ");
  EXPECT_EQ(row.GetIntArray(4), (std::vector<int>{3, 0, 4}));
  EXPECT_EQ(row.GetFloatArray(5), (std::vector<float>{1.5f, 0.0f, 2.0f}));
  EXPECT_EQ(row.GetStringArray(6), (std::vector<std::string>{"x", " y", ""}));

  // Empty cells, and cells missing at the end of a short row, read as empty.
  const TableFile empty = OneRow("1\t\t");
  // The row has three cells, so columns 3 to 6 do not exist in it and still read as empty. An
  // empty array cell gives one default element, not an empty vector, just as splitting "" at
  // commas gives one piece.
  const auto& e = empty.Rows()[0];
  EXPECT_EQ(e.GetInt(1), 0);
  EXPECT_EQ(e.GetFloat(2), 0.0f);
  EXPECT_EQ(e.GetString(3), "");
  EXPECT_EQ(e.GetIntArray(4), std::vector<int>{0});
  EXPECT_EQ(e.GetFloatArray(5), std::vector<float>{0.0f});
  EXPECT_EQ(e.GetStringArray(6), std::vector<std::string>{""});
}

TEST(TableReader, BadCellsNameFileLineColumnAndText) {
  struct Case {
    std::string row;
    // Zero-based, as in the message: "column 1" is the second cell.
    std::size_t column;
    TableColumnType type;
    std::string cell;
  };
  // Covers a number too large for a 32-bit int, a decimal comma and "nan", all refused. For arrays
  // one bad piece rejects the cell, and the error quotes the whole cell, "3,x,4", rather than the
  // piece.
  const std::vector<Case> cases = {
      {"1\tabc", 1, TableColumnType::Int, "abc"},
      {"1\t1.5", 1, TableColumnType::Int, "1.5"},
      {"1\t99999999999", 1, TableColumnType::Int, "99999999999"},
      {"1\t\t1,5", 2, TableColumnType::Float, "1,5"},
      {"1\t\tnan", 2, TableColumnType::Float, "nan"},
      {"1\t\t\t\t3,x,4", 4, TableColumnType::IntArray, "3,x,4"},
      {"1\t\t\t\t\t1.5,-", 5, TableColumnType::FloatArray, "1.5,-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    // Parsing accepts these rows; a cell's text is checked against a type when CheckCell or a
    // typed read asks for it. A throw here would fail the test outside the matcher.
    const TableFile file = OneRow(c.row);
    const auto& row = file.Rows()[0];
    EXPECT_THAT([&] { row.CheckCell(c.column, c.type); },
                testing::Throws<TableError>(testing::AllOf(
                    testing::Property(&TableError::File, "t.k"), testing::Property(&TableError::Line, 3),
                    testing::Property(&TableError::Column, static_cast<int>(c.column)),
                    testing::Property(&TableError::what,
                                      testing::AllOf(HasSubstr("t.k:3: column " + std::to_string(c.column)),
                                                     HasSubstr("\"" + c.cell + "\""))))));
  }
}

TEST(TableReader, SkipsCommentsBlankLinesAndBareTabRowsAndKeepsLineNumbers) {
  const std::string text =
      "\xEF\xBB\xBF# made by hand\r\n"
      "id\tname\r\n"
      "int\tstring\r\n"
      "# a note\r\n"
      "\r\n"
      "1\tone\r\n"
      "\t\r\n"
      "2\ttwo\t\t\r\n";
  const TableFile file = TableFile::Parse(text, "c.k");
  ASSERT_EQ(file.Columns().size(), 2u);
  EXPECT_EQ(file.Columns()[0], (eng::TableColumn{"id", TableColumnType::Int}));
  EXPECT_EQ(file.TypeLine(), 3);
  ASSERT_EQ(file.Rows().size(), 2u);
  EXPECT_EQ(file.Rows()[0].Line(), 6);
  EXPECT_EQ(file.Rows()[0].GetString(1), "one");
  EXPECT_EQ(file.Rows()[1].Line(), 8);
  // Contrast with the "extra" row in MalformedFilesAreRejectedWithTheirLine: a surplus cell is
  // dropped only when it is empty.
  EXPECT_EQ(file.Rows()[1].Size(), 2u);  // trailing empty cells beyond the header are dropped
}

TEST(TableReader, MalformedFilesAreRejectedWithTheirLine) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // Empty text has no line to point at, so its message has none, and a missing type line is
  // reported at the last line present. In the UTF-8 case 0xC3 opens a two-byte sequence that '('
  // cannot continue.
  const std::vector<Case> cases = {
      {"", "m.k: no column name line"},
      {"id\tname\n", "m.k:1: no column type line"},
      {"id\tname\nint\n", "m.k:2: the type line has 1 cells"},
      {"id\tname\nint\tstrin\n", "m.k:2: column 1 \"name\": unknown type \"strin\""},
      {"id\tname\nint\tstring\n1\ta\textra\n", "m.k:3: the row has 3 cells, the header 2 columns"},
      {"id\tname\nint\tstring\n1\t\xC3(\n", "m.k:3: not valid UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_THAT([&] { TableFile::Parse(c.text, "m.k"); },
                testing::ThrowsMessage<TableError>(HasSubstr(c.expected)));
  }
  EXPECT_THAT([] { TableFile::Load("/nonexistent/dir/x.k"); },
              testing::ThrowsMessage<TableError>(HasSubstr("/nonexistent/dir/x.k: no such table file")));
}

TEST(TableReader, RequireColumnsNamesTheFirstMismatch) {
  const TableFile file = TableFile::Parse("id\tname\tscale\nint\tstring\tfloat\n", "r.k");
  // The requirement may be a prefix of the header: the file's extra "scale" column is no error.
  EXPECT_NO_THROW(file.RequireColumns({{"id", TableColumnType::Int}, {"name", TableColumnType::String}}));
  EXPECT_THAT(
      [&] {
        file.RequireColumns({{"id", TableColumnType::Int},
                             {"name", TableColumnType::String},
                             {"scale", TableColumnType::Int}});
      },
      testing::ThrowsMessage<TableError>(
          HasSubstr("r.k:2: column 2 is \"scale\" (float), expected \"scale\" (int)")));
  // Asking for more columns than the file has must throw as well, even though the first three
  // match.
  EXPECT_THROW(file.RequireColumns({{"id", TableColumnType::Int},
                                    {"name", TableColumnType::String},
                                    {"scale", TableColumnType::Float},
                                    {"more", TableColumnType::Int}}),
               TableError);
}

}  // namespace
