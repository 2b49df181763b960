// The nesting check every JSON reader runs on the raw text before parsing: arrays and objects
// nested deeper than a limit are refused, so nothing recursive downstream (the document copy,
// the format checks, the component readers) can run out of stack on a hostile file.
// Header-only: the build-time generators use it too.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

// Deepest nesting of arrays and objects our JSON formats accept; the content stays far below.
inline constexpr int kMaxJsonNesting = 64;

// Why text nests deeper than limit ("JSON nested deeper than 64 levels at line 3, column 70"),
// or nothing. Brackets inside strings do not count; the text need not be valid JSON (the
// parser reports syntax errors afterwards). One pass, no recursion.
inline std::optional<std::string> JsonNestingProblem(std::string_view text, int limit = kMaxJsonNesting) {
  int depth = 0;
  int line = 1;
  std::size_t line_start = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
      line_start = i + 1;
    }
    if (in_string) {
      if (c == '\\') {
        ++i;  // the escaped character never ends the string
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) {
        return "JSON nested deeper than " + std::to_string(limit) + " levels at line " +
               std::to_string(line) + ", column " + std::to_string(i - line_start + 1);
      }
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::nullopt;
}

}  // namespace eng
