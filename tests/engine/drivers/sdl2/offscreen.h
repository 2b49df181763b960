// Shared set-up of the desktop tests: SDL's offscreen video driver (EGL on Mesa, no display
// server), chosen before SDL starts, so the tests run on machines without a screen; and the
// tests' application record, whose design screen the display's letterbox keeps.
#pragma once

#include <cstdlib>

#include "engine/drivers/sdl2/sdl_display.h"
#include "tests/support/engine_fixture.h"

namespace eng::test {

inline DisplayOptions OffscreenOptions(int width, int height) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  UseTestAppOptions();
  DisplayOptions options;
  options.width = width;
  options.height = height;
  options.offscreen = true;
  return options;
}

}  // namespace eng::test
