// Real frames on Mesa through SDL's offscreen driver: the GL 3.3 core context, the clear
// frame with its bars, read-back orientation, and PNG files decoded back.
#include "engine/drivers/gl3/gl_context.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <stb_image.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/engine/drivers/sdl2/offscreen.h"

namespace {

using Rgba = std::array<uint8_t, 4>;

// Pixels are tightly packed, four bytes each, with row 0 at the top. There is no bounds check, so
// x and row must lie inside the image. With width 1000, column 10 of row 400 starts at byte (400 *
// 1000 + 10) * 4 = 1600040.
Rgba PixelAt(const std::vector<uint8_t>& image, int width, int x, int row_from_top) {
  const size_t at =
      (static_cast<size_t>(row_from_top) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  return {image[at], image[at + 1], image[at + 2], image[at + 3]};
}

// Each test calls Open itself because the surface size differs from case to case. TearDown also
// runs after a failed ASSERT, so the release order holds on that path too.
class GlFrame : public ::testing::Test {
 protected:
  void Open(int width, int height) {
    display_.Open(eng::test::OffscreenOptions(width, height));
    // The context is built on the display's window, so the display has to be opened first.
    gl_ = std::make_unique<eng::GlContext>(display_.window());
  }
  void TearDown() override {
    gl_.reset();  // the context goes before its window
    display_.Close();
  }
  eng::SdlDisplay display_;
  std::unique_ptr<eng::GlContext> gl_;
};

TEST_F(GlFrame, ContextIsCoreProfileAtLeast33) {
  Open(640, 1136);
  EXPECT_GE(gl_->VersionNumber(), 33) << gl_->Version();
  EXPECT_FALSE(gl_->Renderer().empty());
}

TEST_F(GlFrame, ClearedDesignSurfaceReadsBackItsColour) {
  Open(640, 1136);
  gl_->ClearFrame(display_.DrawableSize(), display_.GameViewport(), {1.0F, 0.5F, 0.0F, 1.0F});
  const std::vector<uint8_t> image = gl_->ReadPixels({0, 0, 640, 1136});
  ASSERT_EQ(image.size(), size_t{640} * 1136 * 4);
  // The four corners and the centre: a bar or a partly cleared surface would show at one of them.
  for (const auto& [x, y] : {std::pair{0, 0}, {639, 0}, {320, 568}, {0, 1135}, {639, 1135}}) {
    const Rgba px = PixelAt(image, 640, x, y);
    EXPECT_EQ(px[0], 255) << x << "," << y;
    // 0.5 * 255 is 127.5, which may be stored as 127 or 128, hence the tolerance of one.
    EXPECT_NEAR(px[1], 128, 1) << x << "," << y;
    EXPECT_EQ(px[2], 0) << x << "," << y;
    EXPECT_EQ(px[3], 255) << x << "," << y;
  }
}

TEST_F(GlFrame, BarsAroundTheViewportAndRowsComeTopFirst) {
  // The full height fits, so the width is 800 * 640 / 1136 = 450.7, rounded to 451. The 549
  // columns left over split into 274 on the left and 275 on the right.
  Open(1000, 800);  // game column 451 wide at x 274
  const eng::ViewportRect game = display_.GameViewport();
  // The last colour fills the bars. It differs from the game's colour so that the edge can be
  // checked to the exact column.
  gl_->ClearFrame(display_.DrawableSize(), game, {0.0F, 1.0F, 0.0F, 1.0F}, {0.0F, 0.0F, 1.0F, 1.0F});
  const std::vector<uint8_t> image = gl_->ReadPixels({0, 0, 1000, 800});
  EXPECT_EQ(PixelAt(image, 1000, 10, 400), (Rgba{0, 0, 255, 255})) << "left bar";
  EXPECT_EQ(PixelAt(image, 1000, 990, 400), (Rgba{0, 0, 255, 255})) << "right bar";
  EXPECT_EQ(PixelAt(image, 1000, game.x, 400), (Rgba{0, 255, 0, 255})) << "first game column";
  EXPECT_EQ(PixelAt(image, 1000, game.x - 1, 400), (Rgba{0, 0, 255, 255})) << "last bar column";
  // 274 + 451 - 1 = 724 is the last column inside the game's rectangle.
  EXPECT_EQ(PixelAt(image, 1000, game.x + game.width - 1, 400), (Rgba{0, 255, 0, 255}));

  // A mark in GL's bottom-left corner must come out in the last row of the image.
  gl_->ClearFrame(display_.DrawableSize(), {0, 0, 4, 2}, {1.0F, 0.0F, 0.0F, 1.0F});
  // The mark covers GL rows 0 and 1, which become image rows 799 and 798. Row 797 is already
  // outside it and shows the opaque black that bars get when no colour is passed.
  const std::vector<uint8_t> marked = gl_->ReadPixels({0, 0, 1000, 800});
  EXPECT_EQ(PixelAt(marked, 1000, 0, 799), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(PixelAt(marked, 1000, 0, 798), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(PixelAt(marked, 1000, 0, 797), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(PixelAt(marked, 1000, 0, 0), (Rgba{0, 0, 0, 255}));

  // A sub-rectangle reads just that part.
  const std::vector<uint8_t> corner = gl_->ReadPixels({0, 0, 4, 3});
  // The rectangle is placed from GL's bottom-left too, yet its rows still come top first: row 2 is
  // GL row 0, inside the mark, and row 0 is GL row 2, just above it.
  ASSERT_EQ(corner.size(), size_t{4} * 3 * 4);
  EXPECT_EQ(PixelAt(corner, 4, 3, 0), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(PixelAt(corner, 4, 3, 2), (Rgba{255, 0, 0, 255}));
}

TEST_F(GlFrame, EmptyReadRectangleIsRefused) {
  Open(64, 64);
  EXPECT_THROW(gl_->ReadPixels({0, 0, 0, 10}), std::invalid_argument);
  EXPECT_THROW(gl_->ReadPixels({-1, 0, 4, 4}), std::invalid_argument);
}

TEST(WritePng, WritesADecodableImageOfTheRightSizeAndOrientation) {
  // The process id keeps test runs going on at the same time from sharing a file.
  const auto path =
      std::filesystem::temp_directory_path() / ("parapet-png-" + std::to_string(::getpid()) + ".png");
  constexpr int kWidth = 3;
  constexpr int kHeight = 2;
  // Top row red, green, blue; bottom row white, black, half-transparent grey.
  const std::vector<uint8_t> rgba = {255, 0,   0,   255, 0, 255, 0, 255, 0,   0,   255, 255,
                                     255, 255, 255, 255, 0, 0,   0, 255, 128, 128, 128, 128};
  eng::WritePng(path, kWidth, kHeight, rgba);

  int w = 0;
  int h = 0;
  int channels = 0;
  // Asking for 4 makes the decoded data RGBA whatever the file holds, while channels reports the
  // file's own count. The later check on channels therefore proves that alpha was stored.
  stbi_uc* decoded = stbi_load(path.c_str(), &w, &h, &channels, 4);
  ASSERT_NE(decoded, nullptr) << stbi_failure_reason();
  const std::vector<uint8_t> back(decoded, decoded + size_t{kWidth} * kHeight * 4);
  stbi_image_free(decoded);
  std::filesystem::remove(path);
  EXPECT_EQ(w, kWidth);
  EXPECT_EQ(h, kHeight);
  EXPECT_EQ(channels, 4);
  // Six different pixels expose a flipped row order or swapped channels. The grey at alpha 128
  // must also return as 128, not as the 64 that premultiplying would give.
  EXPECT_EQ(back, rgba);
}

TEST(WritePng, BadSizesAndUnwritablePathsNameTheProblem) {
  // Sixteen bytes suit a 2 x 2 image. The 4 x 2 case needs 32 and fails on size, while the
  // missing-folder case has matching data, so only its path can fail.
  const std::vector<uint8_t> four_pixels(16, 255);
  const std::filesystem::path ok_path = std::filesystem::temp_directory_path() / "parapet-never-written.png";
  struct Case {
    const char* what;
    std::filesystem::path path;
    int width;
    int height;
    const char* message;
  };
  const Case cases[] = {
      {"data shorter than the size", ok_path, 4, 2, "16 bytes given"},
      {"empty size", ok_path, 0, 4, "is empty"},
      {"missing folder", "/nonexistent-parapet-folder/shot.png", 2, 2,
       "/nonexistent-parapet-folder/shot.png"},
  };
  for (const Case& c : cases) {
    // The call is wrapped in a lambda so that the matcher runs it and catches the exception
    // itself.
    EXPECT_THAT([&] { eng::WritePng(c.path, c.width, c.height, four_pixels); },
                ::testing::ThrowsMessage<std::exception>(::testing::HasSubstr(c.message)));
  }
  // The size errors must be raised before a file is created at the path.
  EXPECT_FALSE(std::filesystem::exists(ok_path));
}

}  // namespace
