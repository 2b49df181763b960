// Build-time generator of the settings classes: reads the two header lines (column names, column
// types) of each table file and writes one row class and one table class per table into the
// namespace AppSettings. Files whose text is unchanged are not rewritten, so a change to a
// table's data rows recompiles nothing.
//
//   settings_gen --out DIR [--row1 stem,stem] table.k...
//
// --row1 names the tables whose row class also gets one static accessor per field for row 1.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/gen_common/gen_text.h"
#include "tools/gen_common/write_if_changed.h"

namespace fs = std::filesystem;

namespace {

using gen::IsIdentifier;
using gen::Split;
using gen::Trim;

struct Column {
  std::string name;
  std::string type;  // as written in the file
};

struct Table {
  std::string stem;  // "global_self"
  std::string file;  // "global_self.k"
  std::string base;  // "GlobalSelf"
  std::vector<Column> columns;
  bool row1_accessors = false;
};

struct GenError {
  std::string text;
};

std::string CamelCase(const std::string& stem) {
  std::string out;
  bool up = true;
  for (char c : stem) {
    if (c == '_' || c == '-' || c == ' ') {
      up = true;
      continue;
    }
    out += up ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    up = false;
  }
  return out;
}

bool IsReservedName(const std::string& s) {
  static const std::set<std::string> kNames = {
      "alignas", "alignof", "and", "asm", "auto", "bool", "break", "case", "catch", "char", "class", "const",
      "constexpr", "continue", "default", "delete", "do", "double", "else", "enum", "explicit", "export",
      "extern", "false", "float", "for", "friend", "goto", "if", "inline", "int", "long", "mutable",
      "namespace", "new", "noexcept", "not", "nullptr", "operator", "or", "private", "protected", "public",
      "register", "return", "short", "signed", "sizeof", "static", "struct", "switch", "template", "this",
      "throw", "true", "try", "typedef", "typename", "union", "unsigned", "using", "virtual", "void",
      "volatile", "while", "xor",
      // members every row class has
      "Reload", "ParsePrimaryKey", "SourceRow", "Columns", "row_"};
  return kNames.count(s) > 0 ||
         (s.size() > 1 && s[0] == '_' && std::isupper(static_cast<unsigned char>(s[1])));
}

struct TypeInfo {
  const char* type;       // as in the file
  const char* cpp;        // field type
  const char* getter;     // eng::TableRow read
  const char* enum_name;  // eng::TableColumnType
  bool by_value;          // accessor returns by value
};

const TypeInfo* FindType(const std::string& t) {
  static const TypeInfo kTypes[] = {
      {"int", "int", "GetInt", "Int", true},
      {"float", "float", "GetFloat", "Float", true},
      {"string", "std::string", "GetString", "String", false},
      {"int[]", "std::vector<int>", "GetIntArray", "IntArray", false},
      {"float[]", "std::vector<float>", "GetFloatArray", "FloatArray", false},
      {"string[]", "std::vector<std::string>", "GetStringArray", "StringArray", false},
      {"-", nullptr, nullptr, "Skip", false},
  };
  for (const auto& ti : kTypes) {
    if (t == ti.type) { return &ti; }
  }
  return nullptr;
}

Table ReadHeader(const fs::path& path) {
  Table table;
  table.file = path.filename().string();
  table.stem = path.stem().string();
  table.base = CamelCase(table.stem);
  const std::string where = path.string();
  if (!IsIdentifier(table.base)) { throw GenError{where + ": the file name gives no class name"}; }

  std::ifstream in(path, std::ios::binary);
  if (!in) { throw GenError{where + ": cannot open"}; }
  std::string line;
  std::vector<std::string> names;
  int line_no = 0;
  int names_line = 0;
  bool have_types = false;
  while (std::getline(in, line)) {
    ++line_no;
    if (line_no == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) { line.erase(0, 3); }
    if (!line.empty() && line.back() == '\r') { line.pop_back(); }
    if (line.empty() || line[0] == '#') { continue; }
    if (names_line == 0) {
      names_line = line_no;
      names = Split(line, '\t');
      continue;
    }
    const auto types = Split(line, '\t');
    const std::string at = where + ":" + std::to_string(line_no) + ": ";
    if (types.size() != names.size()) {
      throw GenError{at + std::to_string(types.size()) + " types for " + std::to_string(names.size()) +
                     " names"};
    }
    std::set<std::string> seen;
    for (std::size_t i = 0; i < names.size(); ++i) {
      Column c{Trim(names[i]), Trim(types[i])};
      const std::string col = "column " + std::to_string(i) + " \"" + c.name + "\": ";
      const TypeInfo* ti = FindType(c.type);
      if (ti == nullptr) { throw GenError{at + col + "unknown type \"" + c.type + "\""}; }
      if (ti->cpp != nullptr) {
        if (!IsIdentifier(c.name) || IsReservedName(c.name)) {
          throw GenError{at + col + "not usable as a field name"};
        }
        if (!seen.insert(c.name).second) { throw GenError{at + col + "named twice"}; }
      }
      table.columns.push_back(c);
    }
    if (table.columns.empty() || table.columns[0].type != "int") {
      throw GenError{at + "column 0 must be the int primary key"};
    }
    have_types = true;
    break;
  }
  if (names_line == 0) { throw GenError{where + ": no column name line"}; }
  if (!have_types) { throw GenError{where + ":" + std::to_string(names_line) + ": no column type line"}; }
  return table;
}

std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') { out += '\\'; }
    out += c;
  }
  return out + "\"";
}

std::string GenHeader(const Table& t) {
  const std::string row = t.base + "Setting";
  const std::string tab = t.base + "Settings";
  std::ostringstream o;
  o << "// Generated by settings_gen from " << t.file << "; do not edit.\n"
    << "// " << row << ": one row of " << t.file << "; " << tab << ": the table, keyed by id.\n"
    << "#pragma once\n\n#include <string>\n#include <string_view>\n#include <vector>\n\n"
    << "#include \"client/settings/settings_table.h\"\n#include \"engine/app/table_reader.h\"\n\n"
    << "namespace AppSettings {\n\n"
    << "class " << row << " {\n public:\n";
  for (const auto& c : t.columns) {
    const TypeInfo* ti = FindType(c.type);
    if (ti->cpp == nullptr) { continue; }
    o << "  " << ti->cpp << " " << c.name
      << (ti->by_value ? (std::string(ti->cpp) == "float" ? " = 0.0f" : " = 0") : "") << ";\n";
  }
  o << "\n  " << row << "() = default;\n"
    << "  explicit " << row << "(const eng::TableRow& source) { Reload(source); }\n"
    << "  // Reads every field from source, in column order. Throws eng::TableError on a bad cell and\n"
    << "  // then leaves this object unchanged.\n"
    << "  void Reload(const eng::TableRow& source);\n"
    << "  static int ParsePrimaryKey(const eng::TableRow& source) { return source.GetInt(0); }\n"
    << "  // The row this object was last read from.\n"
    << "  const eng::TableRow& SourceRow() const { return row_; }\n"
    << "  // The columns this class was generated from, in file order.\n"
    << "  static const std::vector<eng::TableColumn>& Columns();\n";
  if (t.row1_accessors) {
    o << "\n  // Fields of row 1 (an error is logged once and defaults answer when row 1 is missing).\n";
    for (const auto& c : t.columns) {
      const TypeInfo* ti = FindType(c.type);
      if (ti->cpp == nullptr) { continue; }
      if (ti->by_value) {
        o << "  static " << ti->cpp << " " << c.name << "_();\n";
      } else {
        o << "  static const " << ti->cpp << "& " << c.name << "_();\n";
      }
    }
  }
  o << "\n private:\n  eng::TableRow row_;\n};\n\n"
    << "class " << tab << " : public game::SettingsTable<" << tab << ", " << row << "> {\n public:\n"
    << "  static constexpr std::string_view ClassName = " << Quote(tab) << ";\n"
    << "  static inline std::vector<std::string> TabFilePaths = {" << Quote(t.file) << "};\n"
    << "};\n\n}  // namespace AppSettings\n";
  return o.str();
}

std::string GenSource(const Table& t) {
  const std::string row = t.base + "Setting";
  const std::string tab = t.base + "Settings";
  std::ostringstream o;
  o << "// Generated by settings_gen from " << t.file << "; do not edit.\n"
    << "#include \"app_settings/" << t.stem << "_settings.h\"\n\n#include <utility>\n\n"
    << "namespace AppSettings {\n\n"
    << "void " << row << "::Reload(const eng::TableRow& source) {\n"
    << "  " << row << " next;\n";
  for (std::size_t i = 0; i < t.columns.size(); ++i) {
    const TypeInfo* ti = FindType(t.columns[i].type);
    if (ti->cpp == nullptr) { continue; }
    o << "  next." << t.columns[i].name << " = source." << ti->getter << "(" << i << ");\n";
  }
  o << "  next.row_ = source;\n  *this = std::move(next);\n}\n\n"
    << "const std::vector<eng::TableColumn>& " << row << "::Columns() {\n"
    << "  static const std::vector<eng::TableColumn> columns = {\n";
  for (const auto& c : t.columns) {
    o << "      {" << Quote(c.name) << ", eng::TableColumnType::" << FindType(c.type)->enum_name << "},\n";
  }
  o << "  };\n  return columns;\n}\n";
  if (t.row1_accessors) {
    for (const auto& c : t.columns) {
      const TypeInfo* ti = FindType(c.type);
      if (ti->cpp == nullptr) { continue; }
      o << "\n"
        << (ti->by_value ? std::string(ti->cpp) : "const " + std::string(ti->cpp) + "&") << " " << row
        << "::" << c.name << "_() { return " << tab << "::RequiredRow(1)." << c.name << "; }\n";
    }
  }
  o << "\n}  // namespace AppSettings\n";
  return o.str();
}

std::string GenAll(const std::vector<Table>& tables) {
  std::ostringstream o;
  o << "// Generated by settings_gen; do not edit. Every settings table class.\n#pragma once\n\n";
  for (const auto& t : tables) { o << "#include \"app_settings/" << t.stem << "_settings.h\"\n"; }
  return o.str();
}

void WriteIfChanged(const fs::path& path, const std::string& text) {
  if (!gen::WriteIfChanged(path, text)) { throw GenError{path.string() + ": cannot write"}; }
}

}  // namespace

int main(int argc, char** argv) {
  fs::path out_dir;
  std::set<std::string> row1;
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--out" && i + 1 < argc) {
      out_dir = argv[++i];
    } else if (arg == "--row1" && i + 1 < argc) {
      for (const auto& s : Split(argv[++i], ',')) { row1.insert(Trim(s)); }
    } else if (!arg.empty() && arg[0] == '-') {
      std::cerr << "settings_gen: unknown option " << arg << "\n";
      return 2;
    } else {
      inputs.emplace_back(arg);
    }
  }
  if (out_dir.empty() || inputs.empty()) {
    std::cerr << "usage: settings_gen --out DIR [--row1 stem,stem] table.k...\n";
    return 2;
  }
  try {
    std::sort(inputs.begin(), inputs.end());
    std::vector<Table> tables;
    for (const auto& p : inputs) {
      Table t = ReadHeader(p);
      t.row1_accessors = row1.erase(t.stem) > 0;
      tables.push_back(std::move(t));
    }
    if (!row1.empty()) { throw GenError{"--row1 names a table that is not given: " + *row1.begin()}; }
    fs::create_directories(out_dir);
    for (const auto& t : tables) {
      WriteIfChanged(out_dir / (t.stem + "_settings.h"), GenHeader(t));
      WriteIfChanged(out_dir / (t.stem + "_settings.cpp"), GenSource(t));
    }
    WriteIfChanged(out_dir / "app_settings.h", GenAll(tables));
    std::ofstream(out_dir / "app_settings.stamp", std::ios::trunc) << tables.size() << "\n";
  } catch (const GenError& e) {
    std::cerr << "settings_gen: " << e.text << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "settings_gen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
