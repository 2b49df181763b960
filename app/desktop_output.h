// Where the parapet executable's frames go on the desktop: a window (or an offscreen surface
// for screenshots) with its GL context and the GL renderer. A frame is the game's sky colour
// inside the letterboxed viewport, the cameras' passes drawn by the engine's render hook, and
// the UI on top.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {
class DebugOverlay;
class Engine;
class GlContext;
class GlRenderDevice;
class SdlDisplay;
namespace ui {
class UiTextureUploader;
}
}  // namespace eng

namespace parapet {

class DesktopOutput {
 public:
  enum class Mode { Window, Offscreen };

  // Opens the window (450 x 800, resizable) or a 640 x 1136 offscreen surface and its GL
  // context; throws std::runtime_error naming what failed.
  explicit DesktopOutput(Mode mode);
  DesktopOutput(const DesktopOutput&) = delete;
  DesktopOutput& operator=(const DesktopOutput&) = delete;
  ~DesktopOutput();

  // Before engine.RunFrame(): platform events into the engine, then the cleared frame; the
  // first call gives the engine's render context the GL device.
  void BeginFrame(eng::Engine& engine);
  // After engine.RunFrame(): draws the UI over the scene and shows the frame. Offscreen frames stay
  // unpresented, so the last one can still be read back.
  void EndFrame();
  // The debug overlay over every following frame (F1 toggles it), shown at once when visible;
  // stateName gives the game's current state. Throws std::runtime_error when it cannot start.
  void EnableDebugOverlay(bool visible, std::function<std::string()> stateName);
  // The last frame's game viewport as a PNG; throws naming the path when it cannot be written.
  void SaveScreenshot(const std::filesystem::path& path);
  // The last frame's game viewport: RGBA8, top row first, viewport width x height pixels.
  struct Frame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
  };
  Frame ReadFrame();

 private:
  void Clear();

  Mode mode_;
  std::unique_ptr<eng::SdlDisplay> display_;
  std::unique_ptr<eng::GlContext> gl_;  // declared after display_: goes before its window
  // The renderer lives inside the context: declared after gl_, gone before it.
  std::shared_ptr<eng::GlRenderDevice> device_;
  std::unique_ptr<eng::ui::UiTextureUploader> ui_textures_;
  std::unique_ptr<eng::DebugOverlay> overlay_;  // GL objects: gone before the context
  std::chrono::steady_clock::time_point frame_start_;
  uint64_t draw_calls_at_start_ = 0;
  bool attached_ = false;
  bool drawn_ = false;
};

}  // namespace parapet
