// The debug overlay on a real offscreen GL context: F1 toggles it (fed directly and through
// SDL's queue, key repeats and other keys ignored), it draws over the frame only while visible
// and only in its corner, and it keeps the last log lines with their kind.
#include "engine/drivers/imgui/debug_overlay.h"

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/drivers/gl3/gl_context.h"
#include "engine/log/log.h"
#include "tests/engine/drivers/sdl2/offscreen.h"

namespace {

constexpr int kW = 320;
constexpr int kH = 568;

SDL_Event Key(SDL_Keycode key, bool repeat = false, uint32_t type = SDL_KEYDOWN) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = key;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

class DebugOverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    try {
      display_.Open(eng::test::OffscreenOptions(kW, kH));
      gl_ = std::make_unique<eng::GlContext>(display_.window());
    } catch (const std::exception& e) { GTEST_SKIP() << "no OpenGL context offscreen: " << e.what(); }
    overlay_ = std::make_unique<eng::DebugOverlay>(display_.window());
  }
  void TearDown() override {
    overlay_.reset();  // GL objects first, then the context, then its window
    gl_.reset();
    display_.Close();
  }

  // A flat frame with the overlay drawn over it; pixels top row first.
  std::vector<uint8_t> DrawnFrame() {
    gl_->ClearFrame(display_.DrawableSize(), display_.GameViewport(), {0.0F, 0.5F, 0.0F, 1.0F});
    overlay_->Draw({.frame_ms = 16.7, .draw_calls = 42});
    return gl_->ReadPixels({0, 0, kW, kH});
  }
  // Pixels of the box (top-left origin) that are not the clear colour.
  static int Changed(const std::vector<uint8_t>& px, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const uint8_t* p = &px[(static_cast<size_t>(y) * kW + static_cast<size_t>(x)) * 4];
        if (p[0] > 4 || std::abs(p[1] - 128) > 4 || p[2] > 4) { ++n; }
      }
    }
    return n;
  }

  eng::SdlDisplay display_;
  std::unique_ptr<eng::GlContext> gl_;
  std::unique_ptr<eng::DebugOverlay> overlay_;
};

TEST_F(DebugOverlayTest, F1TogglesAndOtherKeysDoNot) {
  struct Case {
    const char* what;
    SDL_Event event;
    bool queued;  // through SDL's queue (the overlay's watch) rather than handed over
    bool visible_after;
  };
  const std::vector<Case> cases = {
      {"F1 down", Key(SDLK_F1), false, true},
      {"F1 held (repeat)", Key(SDLK_F1, true), false, true},
      {"F1 up", Key(SDLK_F1, false, SDL_KEYUP), false, true},
      {"another key", Key(SDLK_F2), false, true},
      {"F1 down again", Key(SDLK_F1), false, false},
      {"F1 down through the queue", Key(SDLK_F1), true, true},
  };
  ASSERT_FALSE(overlay_->visible());
  for (Case c : cases) {
    if (c.queued) {
      ASSERT_EQ(SDL_PushEvent(&c.event), 1) << SDL_GetError();
      SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    } else {
      overlay_->HandleEvent(c.event);
    }
    EXPECT_EQ(overlay_->visible(), c.visible_after) << c.what;
  }
}

TEST_F(DebugOverlayTest, DrawsInItsCornerOnlyWhileVisible) {
  overlay_->SetStateNameProvider([] { return std::string("StateGameBattle"); });
  EXPECT_EQ(Changed(DrawnFrame(), 0, 0, kW, kH), 0) << "hidden";
  overlay_->SetVisible(true);
  DrawnFrame();  // the GUI sizes its auto-sized window on the first visible frame
  const std::vector<uint8_t> shown = DrawnFrame();
  EXPECT_GT(Changed(shown, 0, 0, kW / 2, 60), kW / 2 * 60 / 2) << "the panel's top-left";
  EXPECT_EQ(Changed(shown, 0, kH - 100, kW, kH), 0) << "the bottom of the frame";
}

TEST_F(DebugOverlayTest, KeepsTheLastLogLinesWithTheirKind) {
  for (size_t i = 0; i < eng::DebugOverlay::kLogLines + 3; ++i) {
    eng::log::Info("line " + std::to_string(i));
  }
  eng::log::Warning("careful");
  eng::log::Error("broken");
  const auto lines = overlay_->LogLines();
  ASSERT_EQ(lines.size(), eng::DebugOverlay::kLogLines);
  EXPECT_EQ(lines.front(), "[I] line 5");
  EXPECT_EQ(lines[lines.size() - 2], "[W] careful");
  EXPECT_EQ(lines.back(), "[E] broken");
}

}  // namespace
