// The glyph page without a GPU: UTF-8 decoding of text from packages (bad bytes become
// U+FFFD, never a read past the end), CJK and Latin glyphs from the default font, a font that
// cannot be opened reported once by name, and a full page emptied for the next frame.
#include "engine/drivers/gl3/gl_glyph_atlas.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/engine_fixture.h"

namespace eng::test {
namespace {

const GlyphAtlas::FaceRef kDefaultFont{"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 0, nullptr};

TEST(GlyphUtf8, DecodesCodePointsAndReplacesBadBytes) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<char32_t> expected;
  };
  const Case cases[] = {
      {"ascii", "Hi", {U'H', U'i'}},
      {"two, three and four bytes", "\xC3\xA9\xE7\x94\xB0\xF0\x9F\x99\x82", {0xE9, 0x7530, 0x1F642}},
      {"cut short at the end", "a\xE7\x94", {U'a', 0xFFFD, 0xFFFD}},
      {"stray continuation byte", "\x80z", {0xFFFD, U'z'}},
      {"not a lead byte", "\xFFq", {0xFFFD, U'q'}},
      {"lead byte without its continuation", "\xC3(", {0xFFFD, U'('}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<char32_t> got;
    for (size_t i = 0; i < c.text.size();) got.push_back(NextCodePoint(c.text, i));
    EXPECT_EQ(got, c.expected);
  }
}

class GlyphPage : public ::testing::Test, public EngineFixture {};

TEST_F(GlyphPage, RasterisesCjkAndLatinGlyphsOnce) {
  GlyphAtlas atlas(256);
  const GlyphAtlas::Glyph* cjk = atlas.Get(kDefaultFont, 32, U'\u7530');
  ASSERT_NE(cjk, nullptr);
  EXPECT_GT(cjk->width, 20);
  EXPECT_GT(cjk->advance, 25.0F);
  const GlyphAtlas::Glyph* latin = atlas.Get(kDefaultFont, 32, U'E');
  ASSERT_NE(latin, nullptr);
  EXPECT_LT(latin->advance, cjk->advance);
  EXPECT_EQ(atlas.Get(kDefaultFont, 32, U'E'), latin);  // cached
  EXPECT_NE(latin->x, cjk->x);                          // not on top of each other
  float ascender = 0.0F;
  float line_height = 0.0F;
  EXPECT_TRUE(atlas.LineMetrics(kDefaultFont, 32, &ascender, &line_height));
  EXPECT_GT(ascender, 20.0F);
  EXPECT_GT(line_height, ascender);
}

TEST_F(GlyphPage, MissingFontIsReportedOnceByName) {
  GlyphAtlas atlas(64);
  const GlyphAtlas::FaceRef missing{"/nonexistent/fonts/title.ttf", 0, nullptr};
  EXPECT_EQ(atlas.Get(missing, 20, U'A'), nullptr);
  EXPECT_EQ(atlas.Get(missing, 20, U'B'), nullptr);
  EXPECT_EQ(LogCount("/nonexistent/fonts/title.ttf"), 1);
}

TEST_F(GlyphPage, FullPageIsEmptiedForTheNextFrame) {
  GlyphAtlas atlas(64);
  int placed = 0;
  const GlyphAtlas::Glyph* last = nullptr;
  for (char32_t c = U'A'; c <= U'Z' && (last = atlas.Get(kDefaultFont, 30, c)) != nullptr; ++c) ++placed;
  ASSERT_EQ(last, nullptr) << "64 x 64 holds fewer than 26 glyphs of 30 px";
  EXPECT_GT(placed, 0);
  EXPECT_TRUE(LogContains("glyph page is full"));
  atlas.BeginFrame();
  EXPECT_NE(atlas.Get(kDefaultFont, 30, U'Z'), nullptr);
}

}  // namespace
}  // namespace eng::test
