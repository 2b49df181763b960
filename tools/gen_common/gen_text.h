// Shared by the build-time generators: the small text steps of reading their inputs (fields split
// at a separator, blanks trimmed) and the check that a name from an input can stand as a C++
// identifier in the generated code.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace gen {

// Every field, empty ones included: "a,,b" gives three.
inline std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : text) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

// s without the leading and trailing characters of blanks.
inline std::string Trim(const std::string& s, std::string_view blanks = " \t") {
  const auto b = s.find_first_not_of(blanks);
  if (b == std::string::npos) { return ""; }
  return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

// A letter or '_', then letters, digits and '_' (keywords are the caller's to refuse).
inline bool IsIdentifier(const std::string& s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) { return false; }
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

}  // namespace gen
