// Small text helpers used across the client and offered to the scripted side.
#pragma once

#include <string>
#include <string_view>

namespace game {

class StringUtils {
 public:
  // True when the name contains a dot.
  static bool haveExtension(std::string_view filename);
  // Digit-by-digit Chinese numerals: 12 -> 一二, 105 -> 一零五, -7 -> -七.
  static std::string Int2ChineseNum(long long number);
  // The integer value of the text, or 0 when it does not parse.
  static int String2Int(std::string_view int_string);
};

}  // namespace game
