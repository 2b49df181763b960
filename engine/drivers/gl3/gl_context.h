// The OpenGL 3.3 core context of a desktop window or offscreen surface (made through SDL,
// functions resolved by libepoxy), with the few frame operations the platform needs before
// the renderer arrives: a clear-colour frame, reading the frame back, and PNG files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/servers/display_server.h"

struct SDL_Window;

namespace eng {

class GlContext {
 public:
  // Makes a context for window (which must outlive it) and makes it current. Throws
  // std::runtime_error when the driver gives no context or one older than 3.3 core.
  explicit GlContext(SDL_Window* window);
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;
  ~GlContext();

  void MakeCurrent();
  // 0 presents at once, 1 waits for the display's refresh; false when the driver refuses.
  bool SetSwapInterval(int interval);
  std::string Version() const;  // e.g. "4.5 (Core Profile) Mesa 22.3.6"
  std::string Renderer() const;
  int VersionNumber() const;  // major * 10 + minor, e.g. 45

  // The tiny frame: bars colour over the whole drawable, colour inside the game viewport.
  void ClearFrame(glm::ivec2 drawable, const ViewportRect& viewport, glm::vec4 colour,
                  glm::vec4 bars = {0.0F, 0.0F, 0.0F, 1.0F});

  // The default framebuffer's back buffer (the frame being drawn) inside rect, which is in
  // drawable pixels from the bottom-left. RGBA8, top row first, rows tightly packed.
  std::vector<uint8_t> ReadPixels(const ViewportRect& rect) const;

  // Ends a frame that is not presented: waits until the previous frame's commands have run,
  // then fences this one. An offscreen surface has no swap to hold the driver back, so without
  // it the queued work (and its memory) grows without bound and frame times lie.
  void ThrottleFrame();

 private:
  SDL_Window* window_ = nullptr;      // not owned
  void* context_ = nullptr;           // SDL_GLContext
  void* last_frame_fence_ = nullptr;  // GLsync of the previous unpresented frame
};

// Writes RGBA8 pixels, top row first, as a PNG. Throws std::invalid_argument when the size
// and the data disagree, std::runtime_error naming the path when the file cannot be written.
void WritePng(const std::filesystem::path& path, int width, int height, std::span<const uint8_t> rgba);

}  // namespace eng
