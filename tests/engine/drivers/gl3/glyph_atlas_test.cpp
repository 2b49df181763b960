// The glyph page without a GPU: CJK and Latin glyphs from the default font, a font that cannot
// be opened reported once by name, and a full page emptied for the next frame. (Its text is
// decoded by eng::utf8, tested in tests/engine/core/utf8_test.cpp.)
#include "engine/drivers/gl3/gl_glyph_atlas.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/engine_fixture.h"

namespace eng::test {
namespace {

const GlyphAtlas::FaceRef kDefaultFont{"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 0, nullptr};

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
  for (char32_t c = U'A'; c <= U'Z' && (last = atlas.Get(kDefaultFont, 30, c)) != nullptr; ++c) { ++placed; }
  ASSERT_EQ(last, nullptr) << "64 x 64 holds fewer than 26 glyphs of 30 px";
  EXPECT_GT(placed, 0);
  EXPECT_TRUE(LogContains("glyph page is full"));
  atlas.BeginFrame();
  EXPECT_NE(atlas.Get(kDefaultFont, 30, U'Z'), nullptr);
}

}  // namespace
}  // namespace eng::test
