// Text measurement with the font's real glyph advances (FreeType, no window or GPU needed):
// the width of the widest line and the height of all lines of a UTF-8 string at a pixel size.
// Advances are cached per face in font units, so each glyph is read once for every size.
#pragma once

#include <string>
#include <string_view>

namespace eng::ui {

struct TextSize {
  float width = 0.0F;
  float height = 0.0F;
};

class TextMeasurer {
 public:
  // Lines split at '\n'; letter_spacing is added between glyphs, leading between lines.
  // Invalid UTF-8 measures as U+FFFD per bad byte. A font that cannot be opened is reported
  // once and measured with an estimate (half the size per Latin glyph, the full size per CJK).
  static TextSize Measure(const std::string& font_name, float size, std::string_view text,
                          float letter_spacing = 0.0F, float leading = 0.0F);
  // Height of one line at this size (ascender - descender).
  static float LineHeight(const std::string& font_name, float size);
  // Closes every face (tests; fonts re-registered).
  static void ClearCache();
};

}  // namespace eng::ui
