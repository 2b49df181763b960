// The desktop display: an SDL2 window (portrait, resizable, hi-DPI aware) or an offscreen
// surface, both made for an OpenGL context. Mouse and the first finger drive the engine's one
// pointer inside the letterboxed game viewport; focus and minimising drive the application pause.
// Pointer policy: a press that starts in a bar is ignored; once pressed, moves and the release
// are clamped onto the viewport's edge, so a drag out of the game never leaves a stuck finger.
#pragma once

#include <cstdint>
#include <string>

#include <glm/vec2.hpp>

#include "engine/servers/display_server.h"

struct SDL_Window;
union SDL_Event;

namespace eng {

class SdlDisplay final : public DisplayServer {
 public:
  SdlDisplay() = default;
  SdlDisplay(const SdlDisplay&) = delete;
  SdlDisplay& operator=(const SdlDisplay&) = delete;
  ~SdlDisplay() override;

  // Offscreen selects SDL's offscreen video driver (EGL, no display server needed). One open
  // display per process: SDL's video state is global.
  void Open(const DisplayOptions& options) override;
  void Close() override;
  bool IsOpen() const override { return window_ != nullptr; }

  void PollEvents(Engine& engine) override;
  void Present() override;

  glm::ivec2 WindowSize() const override { return window_size_; }
  glm::ivec2 DrawableSize() const override { return drawable_size_; }
  float DpiScale() const override;
  ViewportRect GameViewport() const override { return viewport_; }

  // One platform event, as PollEvents hands each on; public so tests can feed made-up events.
  void HandleEvent(const SDL_Event& event, Engine& engine);

  // The window the GL context is made for; null while closed. Owned by this display.
  SDL_Window* window() const { return window_; }
  uint32_t windowId() const { return window_id_; }
  // The SDL video driver in use ("x11", "wayland", "offscreen"); empty while closed.
  std::string VideoDriver() const;

 private:
  void RefreshGeometry();
  // F11 / Alt+Enter: the desktop's full screen, or (with no window manager to grant it) the
  // window moved and resized to cover the display; the same key goes back.
  void ToggleFullscreen();
  void UpdatePause(Engine& engine);
  enum class Owner { None, Mouse, Finger };
  bool PointerDown(glm::vec2 window_point, Owner who, Engine& engine);
  void PointerMove(glm::vec2 window_point, Engine& engine);
  void PointerUp(glm::vec2 window_point, Engine& engine);
  void ReleasePointer(Engine& engine);

  SDL_Window* window_ = nullptr;
  uint32_t window_id_ = 0;
  glm::ivec2 window_size_{0, 0};
  glm::ivec2 drawable_size_{0, 0};
  ViewportRect viewport_;
  bool video_initialised_ = false;
  bool focused_ = true;
  bool minimised_ = false;
  bool paused_ = false;
  bool covering_display_ = false;  // full screen made by resizing, windowed_rect_ to go back to
  struct {
    int x = 0, y = 0, w = 0, h = 0;
  } windowed_rect_;
  // The primary pointer: the mouse's left button or one finger, never both at once.
  Owner owner_ = Owner::None;
  int64_t finger_id_ = 0;
  glm::vec2 last_position_{0.0F, 0.0F};  // game pixels
};

}  // namespace eng
