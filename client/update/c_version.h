// A dotted version number ("1.2.0") as a list of integers. Compare's sign is the reverse of the
// usual convention (-1 when the first is the greater), which every caller of the update code
// relies on; the operators hide it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

class CVersion {
 public:
  CVersion();  // the single part 0
  // Throws std::invalid_argument naming the text when it does not parse (see Set).
  explicit CVersion(std::string_view text);

  // Splits at every "." and reads each piece as a decimal integer (a sign and surrounding
  // blanks accepted). False, leaving parts unchanged, when a piece is empty or not a number.
  bool Set(std::string_view text);
  // Null when the text does not parse.
  static std::optional<CVersion> Parse(std::string_view text);

  std::string ToString() const;

  // -1 when a is the greater, 1 when a is the smaller, 0 when equal; missing parts count as 0.
  static int Compare(const CVersion& a, const CVersion& b);

  friend bool operator==(const CVersion& a, const CVersion& b) { return Compare(a, b) == 0; }
  friend bool operator!=(const CVersion& a, const CVersion& b) { return Compare(a, b) != 0; }
  friend bool operator>(const CVersion& a, const CVersion& b) { return Compare(a, b) == -1; }
  friend bool operator<(const CVersion& a, const CVersion& b) { return Compare(a, b) == 1; }
  friend bool operator>=(const CVersion& a, const CVersion& b) { return Compare(a, b) != 1; }
  friend bool operator<=(const CVersion& a, const CVersion& b) { return Compare(a, b) != -1; }

  std::vector<int32_t> parts;
};

}  // namespace game
