// Where the parapet executable's frames go on the desktop: a window (or an offscreen surface
// for screenshots) with its GL context. Until the renderer draws through the context, a
// frame is the game's sky colour inside the letterboxed viewport.
#pragma once

#include <filesystem>
#include <memory>

namespace eng {
class Engine;
class GlContext;
class SdlDisplay;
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

  // Before engine.RunFrame(): platform events into the engine, then the cleared frame.
  void BeginFrame(eng::Engine& engine);
  // After engine.RunFrame(): shows the frame. Offscreen frames stay unpresented, so the last
  // one can still be read back.
  void EndFrame();
  // The last frame's game viewport as a PNG; throws naming the path when it cannot be written.
  void SaveScreenshot(const std::filesystem::path& path);

 private:
  void Clear();

  Mode mode_;
  std::unique_ptr<eng::SdlDisplay> display_;
  std::unique_ptr<eng::GlContext> gl_;  // declared after display_: goes before its window
  bool drawn_ = false;
};

}  // namespace parapet
