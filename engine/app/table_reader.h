// The framework's table reader: a tab-separated UTF-8 table file becomes its column header and
// its data rows, in file order, each row an array of text cells with its line number.
// Typed reads of a cell (int, float, string and their arrays) live on the row, so every parse
// error names the file, the line, the column and the cell's text.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// A table file or cell that cannot be read. line is 0 when the problem concerns the whole file,
// column is -1 when it concerns no single cell. what() is "file:line: message" (or "file: message").
class TableError : public std::runtime_error {
 public:
  TableError(std::string file, int line, int column, std::string message);
  const std::string& File() const { return file_; }
  int Line() const { return line_; }
  int Column() const { return column_; }
  // The message without the file and line prefix.
  const std::string& Message() const { return message_; }

 private:
  std::string file_;
  int line_;
  int column_;
  std::string message_;
};

enum class TableColumnType { Int, Float, String, IntArray, FloatArray, StringArray, Skip };

// "int", "float", "string", "int[]", "float[]", "string[]", "-".
std::string_view TableColumnTypeName(TableColumnType type);
// False when text names no column type.
bool ParseTableColumnType(std::string_view text, TableColumnType& type);

struct TableColumn {
  std::string name;
  TableColumnType type = TableColumnType::Skip;
  bool operator==(const TableColumn&) const = default;
};

// What every row of one file shares: the file's name (as given to the reader) and its columns.
struct TableHeader {
  std::string file;
  std::vector<TableColumn> columns;
};

// One data row. Cells past the end of a short row read as empty. Copyable; a row keeps its
// file's header alive, so it stays valid after the file is released.
class TableRow {
 public:
  TableRow() = default;
  TableRow(std::shared_ptr<const TableHeader> header, int line, std::vector<std::string> cells);

  int Line() const { return line_; }
  const std::string& File() const;
  std::size_t Size() const { return cells_.size(); }
  const std::vector<std::string>& Cells() const { return cells_; }
  // The cell's text; empty when the row is shorter.
  const std::string& Cell(std::size_t column) const;

  // Empty cell: 0 (arrays: one element 0 or ""). Arrays split at every ","; an empty piece of
  // a numeric array is 0. A cell that is not a valid number throws TableError.
  int GetInt(std::size_t column) const;
  float GetFloat(std::size_t column) const;
  std::string GetString(std::size_t column) const;
  std::vector<int> GetIntArray(std::size_t column) const;
  std::vector<float> GetFloatArray(std::size_t column) const;
  std::vector<std::string> GetStringArray(std::size_t column) const;

  // Reads the cell as the given type and throws TableError when it does not parse.
  void CheckCell(std::size_t column, TableColumnType type) const;

 private:
  [[noreturn]] void ThrowBadCell(std::size_t column, std::string_view type, std::string_view detail) const;

  std::shared_ptr<const TableHeader> header_;
  int line_ = 0;
  std::vector<std::string> cells_;
};

// A parsed table file. File syntax: optional UTF-8 byte order mark; lines end in "\n" or
// "\r\n"; lines starting with "#" and blank lines are skipped everywhere; the first other line
// holds the column names, the next one the column types; every further line is a data row of
// tab-separated cells. A row with more non-empty cells than columns is an error.
class TableFile {
 public:
  // Throws TableError naming the path when it cannot be read or parsed.
  static TableFile Load(const std::filesystem::path& path);
  // Parses content as the whole text of a file called file_name (used in errors).
  static TableFile Parse(std::string_view content, std::string file_name);

  const std::string& FileName() const { return header_->file; }
  const std::vector<TableColumn>& Columns() const { return header_->columns; }
  const std::vector<TableRow>& Rows() const { return rows_; }
  // Line of the column-type line (column problems are reported there).
  int TypeLine() const { return type_line_; }

  // Throws TableError when the file lacks one of the expected columns (same position, name
  // and type); columns after the expected ones are allowed.
  void RequireColumns(const std::vector<TableColumn>& expected) const;

 private:
  std::shared_ptr<TableHeader> header_;
  std::vector<TableRow> rows_;
  int type_line_ = 0;
};

// Number parsing shared by the readers of settings texts: the whole text (spaces around it
// ignored, a leading "+" allowed) must be a decimal number; false otherwise.
bool ParseTableInt(std::string_view text, int& value);
bool ParseTableFloat(std::string_view text, float& value);
// Splits at every separator; an empty text gives one empty piece.
std::vector<std::string_view> SplitTableText(std::string_view text, char separator);

}  // namespace eng
