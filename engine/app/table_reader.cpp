// Table files into header and rows; typed cell reads with errors that point at the cell.
#include "engine/app/table_reader.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include "engine/core/utf8.h"

namespace eng {

namespace {

// "text" built by appending: g++ 12 at -O3 warns falsely (-Wrestrict) on "lit" + std::string.
std::string Quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.append(1, '"').append(text).append(1, '"');
  return out;
}

std::string Prefix(const std::string& file, int line) {
  return line > 0 ? file + ":" + std::to_string(line) + ": " : file + ": ";
}

// Strips spaces and tabs only; other white space stays part of the text. The result is a view into
// the argument's storage.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) { text.remove_prefix(1); }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) { text.remove_suffix(1); }
  return text;
}

// Looks at the very first character only, so a "#" after a leading space does not make the line a
// comment.
bool IsSkippedLine(std::string_view line) { return line.empty() || line.front() == '#'; }

// True when no cell from index from onwards holds more than spaces, which includes a from at or
// past the end. Parse calls it with 0 for a whole row and with the column count for the surplus
// cells.
bool AllEmpty(const std::vector<std::string>& cells, std::size_t from) {
  for (std::size_t i = from; i < cells.size(); ++i) {
    if (!Trim(cells[i]).empty()) { return false; }
  }
  return true;
}

// Copies each piece into a string, because the views point into the parsed content, which may be
// gone while rows still live: Load passes a temporary.
std::vector<std::string> SplitCells(std::string_view line) {
  std::vector<std::string> cells;
  for (auto piece : SplitTableText(line, '\t')) { cells.emplace_back(piece); }
  return cells;
}

// Gives File and Cell something with static lifetime to return by reference when there is no
// header or no such cell.
const std::string& EmptyString() {
  static const std::string empty;
  return empty;
}

}  // namespace

// [SECTION] errors and types

TableError::TableError(std::string file, int line, int column, std::string message)
    : std::runtime_error(Prefix(file, line) + message),
      file_(std::move(file)),
      line_(line),
      column_(column),
      message_(std::move(message)) {}

std::string_view TableColumnTypeName(TableColumnType type) {
  switch (type) {
    case TableColumnType::Int:
      return "int";
    case TableColumnType::Float:
      return "float";
    case TableColumnType::String:
      return "string";
    case TableColumnType::IntArray:
      return "int[]";
    case TableColumnType::FloatArray:
      return "float[]";
    case TableColumnType::StringArray:
      return "string[]";
    case TableColumnType::Skip:
      return "-";
  }
  // Reached only by a value outside the enumerators.
  return "?";
}

// Compares against the names of TableColumnTypeName, so the two cannot drift apart; a new type
// must also be added to kAll to be recognised. The match is exact and case-sensitive, and type is
// left untouched on failure.
bool ParseTableColumnType(std::string_view text, TableColumnType& type) {
  static constexpr TableColumnType kAll[] = {TableColumnType::Int,        TableColumnType::Float,
                                             TableColumnType::String,     TableColumnType::IntArray,
                                             TableColumnType::FloatArray, TableColumnType::StringArray,
                                             TableColumnType::Skip};
  for (auto t : kAll) {
    if (TableColumnTypeName(t) == text) {
      type = t;
      return true;
    }
  }
  return false;
}

// [SECTION] number parsing

bool ParseTableInt(std::string_view text, int& value) {
  text = Trim(text);
  // std::from_chars does not accept a leading "+", so it is removed first; "+5" reads as 5.
  if (!text.empty() && text.front() == '+') { text.remove_prefix(1); }
  if (text.empty()) { return false; }
  int v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The parse must also consume the whole text: "12x" stops at the "x" and fails. A number too
  // large for int fails through ec. value is written only on success.
  if (ec != std::errc() || end != text.data() + text.size()) { return false; }
  value = v;
  return true;
}

bool ParseTableFloat(std::string_view text, float& value) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') { text.remove_prefix(1); }
  if (text.empty()) { return false; }
  float v = 0;
  const auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
  // from_chars also accepts "inf" and "nan", which the isfinite test turns away.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) { return false; }
  value = v;
  return true;
}

// N separators give N + 1 pieces: "1,,3" becomes "1", "" and "3", and "a," becomes "a" and "". The
// pieces are views, so text must outlive them.
std::vector<std::string_view> SplitTableText(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      // After a trailing separator start equals text.size(), which substr allows; it yields the
      // last, empty piece.
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

// [SECTION] rows

TableRow::TableRow(std::shared_ptr<const TableHeader> header, int line, std::vector<std::string> cells)
    : header_(std::move(header)), line_(line), cells_(std::move(cells)) {}

const std::string& TableRow::File() const { return header_ ? header_->file : EmptyString(); }

const std::string& TableRow::Cell(std::size_t column) const {
  return column < cells_.size() ? cells_[column] : EmptyString();
}

// Builds a message such as: column 2 "price" (int): cannot read "abc": not a whole number in
// range. Columns count from 0, and the name is left out when the header has no such column.
void TableRow::ThrowBadCell(std::size_t column, std::string_view type, std::string_view detail) const {
  std::ostringstream msg;
  msg << "column " << column;
  if (header_ && column < header_->columns.size()) { msg << " \"" << header_->columns[column].name << "\""; }
  msg << " (" << type << "): cannot read \"" << Cell(column) << "\"";
  if (!detail.empty()) { msg << ": " << detail; }
  throw TableError(File(), line_, static_cast<int>(column), msg.str());
}

int TableRow::GetInt(std::size_t column) const {
  const std::string& text = Cell(column);
  // A cell of spaces counts as empty too and gives 0, as does a column past the end of a short
  // row.
  if (Trim(text).empty()) { return 0; }
  int v = 0;
  if (!ParseTableInt(text, v)) { ThrowBadCell(column, "int", "not a whole number in range"); }
  return v;
}

float TableRow::GetFloat(std::size_t column) const {
  const std::string& text = Cell(column);
  if (Trim(text).empty()) { return 0.0f; }
  float v = 0;
  if (!ParseTableFloat(text, v)) { ThrowBadCell(column, "float", "not a finite number"); }
  return v;
}

std::string TableRow::GetString(std::size_t column) const { return Cell(column); }

// "4,,6" gives 4, 0, 6. An empty cell gives a single 0, never an empty vector, because
// SplitTableText returns at least one piece.
std::vector<int> TableRow::GetIntArray(std::size_t column) const {
  std::vector<int> values;
  for (auto piece : SplitTableText(Cell(column), ',')) {
    int v = 0;
    if (!Trim(piece).empty() && !ParseTableInt(piece, v)) {
      // The detail names the failing piece, while ThrowBadCell quotes the whole cell, so a bad
      // element in a long array can be found.
      ThrowBadCell(column, "int[]", Quoted(piece).append(" is not a whole number in range"));
    }
    values.push_back(v);
  }
  return values;
}

std::vector<float> TableRow::GetFloatArray(std::size_t column) const {
  std::vector<float> values;
  for (auto piece : SplitTableText(Cell(column), ',')) {
    float v = 0;
    if (!Trim(piece).empty() && !ParseTableFloat(piece, v)) {
      ThrowBadCell(column, "float[]", Quoted(piece).append(" is not a finite number"));
    }
    values.push_back(v);
  }
  return values;
}

// Pieces are not trimmed: "a, b" gives "a" and " b".
std::vector<std::string> TableRow::GetStringArray(std::size_t column) const {
  std::vector<std::string> values;
  for (auto piece : SplitTableText(Cell(column), ',')) { values.emplace_back(piece); }
  return values;
}

// Runs the matching typed read just for its exception and discards the value. String types accept
// every text and Skip columns are not examined, so those cases do nothing.
void TableRow::CheckCell(std::size_t column, TableColumnType type) const {
  switch (type) {
    case TableColumnType::Int:
      (void)GetInt(column);
      break;
    case TableColumnType::Float:
      (void)GetFloat(column);
      break;
    case TableColumnType::IntArray:
      (void)GetIntArray(column);
      break;
    case TableColumnType::FloatArray:
      (void)GetFloatArray(column);
      break;
    case TableColumnType::String:
    case TableColumnType::StringArray:
    case TableColumnType::Skip:
      break;
  }
}

// [SECTION] files

TableFile TableFile::Load(const std::filesystem::path& path) {
  const std::string name = path.string();
  std::error_code ec;
  // The error_code overload keeps a file system failure from escaping as another exception type; a
  // missing path and a directory both end as a TableError.
  if (!std::filesystem::is_regular_file(path, ec)) { throw TableError(name, 0, -1, "no such table file"); }
  // Binary mode leaves line endings as they are in the file; Parse deals with "\r\n" itself.
  std::ifstream in(path, std::ios::binary);
  if (!in) { throw TableError(name, 0, -1, "cannot open the table file"); }
  std::ostringstream content;
  content << in.rdbuf();
  // An empty file does not count as a read failure here; it reaches Parse, which reports the
  // missing name line.
  if (in.bad()) { throw TableError(name, 0, -1, "cannot read the table file"); }
  return Parse(content.str(), name);
}

// Walks the text line by line in three states: names_line is 0 until the names are found,
// type_line_ is 0 until the types are found, and after that each line is a data row. The first
// problem throws, so no partly parsed file is returned.
TableFile TableFile::Parse(std::string_view content, std::string file_name) {
  TableFile file;
  auto header = std::make_shared<TableHeader>();
  header->file = std::move(file_name);
  // The file and each row share this one header. Its columns are complete before the first row is
  // built, since rows are accepted only after the type line.
  file.header_ = header;

  if (content.starts_with("\xEF\xBB\xBF")) { content.remove_prefix(3); }

  int line_no = 0;
  int names_line = 0;
  std::vector<std::string> names;
  std::size_t pos = 0;
  // The bound is inclusive, so a text ending in "\n" gets one last empty line, which is skipped.
  // Without a final "\n", end is content.size() and pos moves one past it, which ends the loop.
  while (pos <= content.size()) {
    std::size_t end = content.find('\n', pos);
    if (end == std::string_view::npos) { end = content.size(); }
    std::string_view line = content.substr(pos, end - pos);
    pos = end + 1;
    // Counted before any skipping, so reported numbers match the file as an editor shows it.
    ++line_no;
    if (!line.empty() && line.back() == '\r') { line.remove_suffix(1); }
    // Checked before comments are skipped, so a bad byte in a comment line is an error as well.
    // The offset counts from 0 and the message from 1, within the line and after any byte order
    // mark.
    if (const auto bad = utf8::FindInvalid(line); bad != std::string_view::npos) {
      throw TableError(header->file, line_no, -1, "not valid UTF-8 (byte " + std::to_string(bad + 1) + ")");
    }
    if (IsSkippedLine(line)) { continue; }

    if (names_line == 0) {
      names_line = line_no;
      names = SplitCells(line);
      continue;
    }
    if (file.type_line_ == 0) {
      file.type_line_ = line_no;
      const auto types = SplitCells(line);
      // Names and types are paired by index below, so the counts have to agree.
      if (types.size() != names.size()) {
        throw TableError(header->file, line_no, -1,
                         "the type line has " + std::to_string(types.size()) +
                             " cells, the name line (line " + std::to_string(names_line) + ") " +
                             std::to_string(names.size()));
      }
      for (std::size_t i = 0; i < types.size(); ++i) {
        TableColumn column;
        // Trimmed here so that RequireColumns can compare names exactly.
        column.name = std::string(Trim(names[i]));
        if (!ParseTableColumnType(Trim(types[i]), column.type)) {
          throw TableError(header->file, line_no, static_cast<int>(i),
                           "column " + std::to_string(i) + " \"" + column.name + "\": unknown type \"" +
                               types[i] + "\" (int, float, string, int[], float[], string[] or -)");
        }
        header->columns.push_back(std::move(column));
      }
      continue;
    }
    auto cells = SplitCells(line);
    if (AllEmpty(cells, 0)) {
      continue;  // a row of bare tabs, as spreadsheets export them
    }
    if (cells.size() > header->columns.size()) {
      // Surplus cells are tolerated while blank: with 3 columns, "1\t2\t3\t\t" has 5 cells and is
      // cut to 3. Text in any surplus cell throws, reported at the first index past the header.
      if (!AllEmpty(cells, header->columns.size())) {
        throw TableError(header->file, line_no, static_cast<int>(header->columns.size()),
                         "the row has " + std::to_string(cells.size()) + " cells, the header " +
                             std::to_string(header->columns.size()) + " columns");
      }
      cells.resize(header->columns.size());
    }
    // A row with fewer cells than columns is stored short; TableRow::Cell supplies the empty text
    // for the rest.
    file.rows_.emplace_back(header, line_no, std::move(cells));
  }
  if (names_line == 0) { throw TableError(header->file, 0, -1, "no column name line"); }
  if (file.type_line_ == 0) {
    throw TableError(header->file, names_line, -1, "no column type line after the names");
  }
  return file;
}

// Compares by position, so the same columns in another order fail. Throws at the first mismatch,
// using the type line as its location.
void TableFile::RequireColumns(const std::vector<TableColumn>& expected) const {
  const auto& actual = Columns();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const std::string want =
        "\"" + expected[i].name + "\" (" + std::string(TableColumnTypeName(expected[i].type)) + ")";
    if (i >= actual.size()) {
      throw TableError(FileName(), type_line_, static_cast<int>(i),
                       "column " + std::to_string(i) + " is missing, expected " + want);
    }
    if (actual[i] != expected[i]) {
      throw TableError(FileName(), type_line_, static_cast<int>(i),
                       "column " + std::to_string(i) + " is \"" + actual[i].name + "\" (" +
                           std::string(TableColumnTypeName(actual[i].type)) + "), expected " + want);
    }
  }
}

}  // namespace eng
