// Shared set-up of the renderer tests: an offscreen GL context (SDL's offscreen driver, EGL on
// Mesa, no display server) made once per test program, a fresh GL device per test, and pixel
// reads in screen pixels (origin bottom-left, like the engine's screen points). Without a
// context the tests are skipped with the driver's reason.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/drivers/gl3/gl_context.h"
#include "engine/drivers/gl3/gl_render_device.h"
#include "engine/drivers/sdl2/sdl_display.h"

namespace eng::test {

// The screen every renderer test draws: half the design size, so the UI root's scale is 0.5.
inline constexpr int kScreenW = 320;
inline constexpr int kScreenH = 568;

// Straight 0..255 channels of one pixel.
struct Pixel {
  int r = 0, g = 0, b = 0, a = 0;
  int Brightness() const { return r + g + b; }
};

inline std::ostream& operator<<(std::ostream& os, const Pixel& p) {
  return os << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

// The context lives from the first test of a suite to its last (SDL's video state is global,
// so one display at a time); each test gets a fresh device, gone before the context.
class GlTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);  // before SDL starts
    reason() = "";
    try {
      DisplayOptions options;
      options.width = kScreenW;
      options.height = kScreenH;
      options.offscreen = true;
      display() = std::make_unique<SdlDisplay>();
      display()->Open(options);
      context() = std::make_unique<GlContext>(display()->window());
    } catch (const std::exception& e) {
      reason() = e.what();
      context().reset();
    }
  }
  static void TearDownTestSuite() {
    context().reset();  // the context goes before its window
    display().reset();
  }

 protected:
  void SetUp() override {
    if (!context()) { GTEST_SKIP() << "no OpenGL 3.3 context offscreen: " << reason(); }
    device_ = std::make_shared<GlRenderDevice>();
  }
  void TearDown() override { device_.reset(); }

  static std::unique_ptr<SdlDisplay>& display() {
    static std::unique_ptr<SdlDisplay> d;
    return d;
  }
  static std::unique_ptr<GlContext>& context() {
    static std::unique_ptr<GlContext> c;
    return c;
  }
  static std::string& reason() {
    static std::string r;
    return r;
  }

  // Screen pixels from the bottom-left, as the engine's cameras count them.
  static Pixel ReadPixel(int x, int y) {
    const std::vector<uint8_t> px = context()->ReadPixels({x, y, 1, 1});
    return {px[0], px[1], px[2], px[3]};
  }

  std::shared_ptr<GlRenderDevice> device_;
};

inline void ExpectNear(const Pixel& p, glm::ivec3 want, int tolerance, const std::string& where) {
  EXPECT_NEAR(p.r, want.x, tolerance) << where << " " << p;
  EXPECT_NEAR(p.g, want.y, tolerance) << where << " " << p;
  EXPECT_NEAR(p.b, want.z, tolerance) << where << " " << p;
}

}  // namespace eng::test
