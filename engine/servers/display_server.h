// The display server: the small interface a window backend implements (SDL2 on the desktop).
// It opens a window or an offscreen surface, turns the platform's events into the engine's
// pointer, pause and quit, and presents frames. Sizes are pixels; the game's viewport is a
// rectangle of the drawable with the origin bottom-left, like every screen position; it keeps
// the aspect of the application's design screen (eng::AppOptions), bars filling the rest.
#pragma once

#include <cstdlib>
#include <string>

#include <glm/vec2.hpp>

namespace eng {

class Engine;

// A rectangle of the drawable in pixels, origin bottom-left.
struct ViewportRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool IsEmpty() const { return width <= 0 || height <= 0; }
  friend bool operator==(const ViewportRect&, const ViewportRect&) = default;
};

struct DisplayOptions {
  int width = 450;  // window size in window units (points); an offscreen surface in pixels
  int height = 800;
  std::string title;       // empty: the application's title (eng::AppOptions)
  bool offscreen = false;  // no window on screen: render tests and screenshots
  bool resizable = true;
};

class DisplayServer {
 public:
  virtual ~DisplayServer() = default;

  // Opens the window or surface; throws std::runtime_error naming what failed.
  virtual void Open(const DisplayOptions& options) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;

  // Drains pending platform events into engine.input(), its application pause and quit, and
  // sets engine.screen() to the game viewport's size. Call once per frame before RunFrame.
  virtual void PollEvents(Engine& engine) = 0;
  // Shows the frame drawn since the last call.
  virtual void Present() = 0;

  virtual glm::ivec2 WindowSize() const = 0;    // window units (points)
  virtual glm::ivec2 DrawableSize() const = 0;  // pixels
  // Drawable pixels per window unit (1 without hi-DPI, 2 on a doubled display).
  virtual float DpiScale() const = 0;
  // Where the game draws inside the drawable: the design aspect, centred, bars around it.
  virtual ViewportRect GameViewport() const = 0;
};

// True when a desktop session is reachable (an X or Wayland display is named).
inline bool EnvironmentHasDisplay() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

}  // namespace eng
