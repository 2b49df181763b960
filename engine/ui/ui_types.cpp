// Colour parsing for package descriptions.
#include "engine/ui/ui_types.h"

#include <cctype>

namespace eng::ui {

namespace {

// Returns 0 to 15, or -1 for a character that isn't a hex digit.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') { return c - '0'; }
  const int lower = std::tolower(static_cast<unsigned char>(c));
  if (lower >= 'a' && lower <= 'f') { return lower - 'a' + 10; }
  return -1;
}

}  // namespace

std::optional<Color> Color::Parse(std::string_view text) {
  // The length test comes first, so an empty text is refused before text[0] is read.
  if (text.size() != 7 && text.size() != 9) { return std::nullopt; }
  if (text[0] != '#') { return std::nullopt; }
  float channels[4] = {1.0F, 1.0F, 1.0F, 1.0F};
  const size_t count = (text.size() - 1) / 2;
  for (size_t i = 0; i < count; ++i) {
    const int hi = HexDigit(text[1 + i * 2]);
    const int lo = HexDigit(text[2 + i * 2]);
    if (hi < 0 || lo < 0) { return std::nullopt; }
    channels[i] = static_cast<float>(hi * 16 + lo) / 255.0F;
  }
  if (count == 3) { return Color{channels[0], channels[1], channels[2], 1.0F}; }
  // With eight digits alpha is read first: "#80FF0000" fills channels with 0.502, 1, 0, 0 and
  // becomes red at about half opacity.
  return Color{channels[1], channels[2], channels[3], channels[0]};  // AARRGGBB
}

}  // namespace eng::ui
