// Letterbox arithmetic: the game's rectangle inside windows of every shape and density, and
// window points mapped onto game screen pixels (origin bottom-left), bars included.
#include "engine/drivers/sdl2/letterbox.h"

#include <cstdint>
#include <cstdlib>

#include <gtest/gtest.h>

namespace {

using eng::LetterboxViewport;

// The design screen the cases are worked out for.
constexpr int kW = 640;
constexpr int kH = 1136;
using eng::ViewportRect;
using eng::WindowToGame;

TEST(Letterbox, ViewportForWideTallExactAndDegenerateDrawables) {
  struct Case {
    glm::ivec2 drawable;
    ViewportRect expected;
  };
  const Case cases[] = {
      {{640, 1136}, {0, 0, 640, 1136}},               // the design size itself
      {{1280, 2272}, {0, 0, 1280, 2272}},             // doubled
      {{450, 800}, {0, 0, 450, 799}},                 // the default window: a one-pixel bar on top
      {{450, 1000}, {0, 100, 450, 799}},              // tall: bars below and above
      {{1000, 800}, {274, 0, 451, 800}},              // wide: bars left and right
      {{1920, 1080}, {656, 0, 608, 1080}},            // landscape monitor
      {{1, 1}, {0, 0, 1, 1}},                         // never shrinks to nothing
      {{100000, 100000}, {21831, 0, 56338, 100000}},  // no overflow
      {{0, 800}, {}},                                 // minimised
      {{-4, 10}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LetterboxViewport(c.drawable, kW, kH), c.expected) << c.drawable.x << " x " << c.drawable.y;
  }
}

TEST(Letterbox, EverySizeFitsCentredWithTheDesignAspect) {
  for (int w = 1; w <= 2000; w += 37) {
    for (int h = 1; h <= 2000; h += 41) {
      const ViewportRect r = LetterboxViewport({w, h}, kW, kH);
      ASSERT_FALSE(r.IsEmpty()) << w << " x " << h;
      ASSERT_TRUE(r.width == w || r.height == h) << w << " x " << h;
      ASSERT_LE(r.width, w);
      ASSERT_LE(r.height, h);
      ASSERT_TRUE(2 * r.x == w - r.width || 2 * r.x == w - r.width - 1) << w << " x " << h;
      ASSERT_TRUE(2 * r.y == h - r.height || 2 * r.y == h - r.height - 1) << w << " x " << h;
      // The fitted side is the nearest pixel: off by at most half a pixel of the other side.
      ASSERT_LE(std::llabs(int64_t{r.width} * 1136 - int64_t{r.height} * 640), 568) << w << " x " << h;
    }
  }
}

TEST(Letterbox, WindowPointsMapToGamePixelsFromTheBottomLeft) {
  struct Case {
    const char* what;
    glm::ivec2 window;
    glm::ivec2 drawable;
    glm::vec2 point;
    glm::vec2 expected;
    bool inside;
  };
  const Case cases[] = {
      {"exact: top-left corner is the game's top edge", {640, 1136}, {640, 1136}, {0, 0}, {0, 1136}, true},
      {"exact: bottom-right corner", {640, 1136}, {640, 1136}, {640, 1136}, {640, 0}, true},
      {"wide: inside", {1000, 800}, {1000, 800}, {500, 200}, {226, 600}, true},
      {"wide: left bar clamps to the left edge", {1000, 800}, {1000, 800}, {100, 400}, {0, 400}, false},
      {"wide: right bar, top", {1000, 800}, {1000, 800}, {900, 0}, {451, 800}, false},
      {"tall: game's bottom-left corner", {450, 1000}, {450, 1000}, {0, 900}, {0, 0}, true},
      {"tall: top bar clamps to the top edge", {450, 1000}, {450, 1000}, {225, 50}, {225, 799}, false},
      {"tall: bottom bar clamps to the bottom edge", {450, 1000}, {450, 1000}, {225, 950}, {225, 0}, false},
      {"hi-DPI: window units scale to drawable pixels",
       {450, 800},
       {900, 1600},
       {225, 400},
       {450, 799},
       true},
      {"outside the window entirely", {640, 1136}, {640, 1136}, {-50, 2000}, {0, 0}, false},
  };
  for (const Case& c : cases) {
    const ViewportRect viewport = LetterboxViewport(c.drawable, kW, kH);
    const eng::GamePoint got = WindowToGame(c.point, c.window, c.drawable, viewport);
    EXPECT_FLOAT_EQ(got.position.x, c.expected.x) << c.what;
    EXPECT_FLOAT_EQ(got.position.y, c.expected.y) << c.what;
    EXPECT_EQ(got.inside, c.inside) << c.what;
  }
}

TEST(Letterbox, NoMappingWithoutAWindowOrViewport) {
  EXPECT_FALSE(WindowToGame({10, 10}, {0, 0}, {0, 0}, {}).inside);
  EXPECT_FALSE(WindowToGame({10, 10}, {450, 800}, {450, 800}, {}).inside);
}

}  // namespace
