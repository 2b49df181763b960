/*
 * Small stateless text conversions: a test for a dot in a name, digit-wise Chinese numerals, and a
 * lenient integer parse that answers 0 in place of an error.
 */
#include "client/utils/string_utils.h"

#include <charconv>
#include <cstdint>

namespace game {

bool StringUtils::haveExtension(std::string_view filename) {
  return filename.find('.') != std::string_view::npos;
}

std::string StringUtils::Int2ChineseNum(long long number) {
  static constexpr std::string_view kDigits[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
  const std::string decimal = std::to_string(number);
  std::string out;
  // Each of these numerals takes 3 bytes in UTF-8, so this covers the longest result without
  // growing.
  out.reserve(decimal.size() * 3);
  for (char c : decimal) {
    if (c >= '0' && c <= '9') {
      out += kDigits[c - '0'];
    } else {
      // The minus sign of a negative number is the one other character to_string produces here,
      // and it passes through unchanged.
      out += c;
    }
  }
  return out;
}

int StringUtils::String2Int(std::string_view int_string) {
  // Surrounding blanks are tolerated, a leading '+' too; anything else makes the text invalid.
  while (!int_string.empty() && (int_string.front() == ' ' || int_string.front() == '\t')) {
    int_string.remove_prefix(1);
  }
  while (!int_string.empty() && (int_string.back() == ' ' || int_string.back() == '\t')) {
    int_string.remove_suffix(1);
  }
  // from_chars accepts a leading '-' but not a '+', so the plus is removed by hand.
  if (!int_string.empty() && int_string.front() == '+') { int_string.remove_prefix(1); }
  int value = 0;
  const char* end = int_string.data() + int_string.size();
  auto [ptr, ec] = std::from_chars(int_string.data(), end, value);
  // Requiring ptr to reach the end rejects trailing text such as "12a", and ec catches values
  // outside int. Callers cannot tell these failures from a real "0".
  if (ec != std::errc() || ptr != end || int_string.empty()) { return 0; }
  return value;
}

}  // namespace game
