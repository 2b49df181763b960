// Desktop output of the executable: SDL display plus GL context, the clear frame, the GL
// renderer for the scene and the UI, and the screenshot read-back.
#include "app/desktop_output.h"

#include <iterator>
#include <string>

#include <glm/vec4.hpp>

#include "engine/core/engine.h"
#include "engine/core/world.h"
#include "engine/drivers/gl3/gl_context.h"
#include "engine/drivers/gl3/gl_render_device.h"
#include "engine/drivers/imgui/debug_overlay.h"
#include "engine/drivers/sdl2/sdl_display.h"
#include "engine/hudtext/hud_text_draw.h"
#include "engine/hudtext/hud_text_root.h"
#include "engine/log/log.h"
#include "engine/platform/app_options.h"
#include "engine/render/render_context.h"
#include "engine/ui/ui_draw_list.h"
#include "engine/ui/ui_root.h"

namespace parapet {

namespace {

constexpr glm::vec4 kSkyColour{0.47F, 0.71F, 0.90F, 1.0F};
constexpr glm::vec4 kBarColour{0.0F, 0.0F, 0.0F, 1.0F};

}  // namespace

DesktopOutput::DesktopOutput(Mode mode) : mode_(mode), display_(std::make_unique<eng::SdlDisplay>()) {
  eng::DisplayOptions options;
  if (mode == Mode::Offscreen) {
    options.width = eng::AppOptions::Current().design_width;
    options.height = eng::AppOptions::Current().design_height;
    options.offscreen = true;
  }
  display_->Open(options);
  gl_ = std::make_unique<eng::GlContext>(display_->window());
  // The main loop paces frames itself; waiting for the refresh as well would halve the rate.
  gl_->SetSwapInterval(0);
  device_ = std::make_shared<eng::GlRenderDevice>();
  ui_textures_ = std::make_unique<eng::ui::UiTextureUploader>(*device_);
  const glm::ivec2 window = display_->WindowSize();
  const glm::ivec2 drawable = display_->DrawableSize();
  eng::log::Info((mode == Mode::Window ? "window " : "offscreen surface ") + std::to_string(window.x) +
                 " x " + std::to_string(window.y) + " (" + std::to_string(drawable.x) + " x " +
                 std::to_string(drawable.y) + " pixels, " + display_->VideoDriver() + "), OpenGL " +
                 gl_->Version());
}

DesktopOutput::~DesktopOutput() {
  // Whatever the engine made on the device is freed while the context still lives.
  overlay_.reset();
  ui_textures_.reset();
  if (attached_ && eng::RenderContext::Current().device() == device_.get()) {
    eng::RenderContext::Current().SetDevice(nullptr);
  }
  device_.reset();
}

void DesktopOutput::EnableDebugOverlay(bool visible, std::function<std::string()> stateName) {
  if (!overlay_) { overlay_ = std::make_unique<eng::DebugOverlay>(display_->window()); }
  overlay_->SetVisible(visible);
  overlay_->SetStateNameProvider(std::move(stateName));
}

void DesktopOutput::BeginFrame(eng::Engine& engine) {
  frame_start_ = std::chrono::steady_clock::now();
  draw_calls_at_start_ = device_->drawCallCount();
  display_->PollEvents(engine);
  if (!attached_) {
    eng::RenderContext::Current().SetDevice(device_);
    attached_ = true;
  }
  device_->SetScreenRect(display_->GameViewport());
  Clear();
}

void DesktopOutput::EndFrame() {
  const eng::ViewportRect viewport = display_->GameViewport();
  if (!viewport.IsEmpty()) {
    eng::ui::UIRoot& root = eng::ui::UIRoot::Inst();
    // Floating texts first, so the HUD and panels cover them.
    eng::UiDrawList list;
    if (eng::Engine* engine = eng::Engine::Current()) {
      engine->world().ForEachComponent([&](eng::Component* c) {
        if (auto* hud = dynamic_cast<eng::hudtext::HudTextRoot*>(c);
            hud != nullptr && hud->isActiveAndEnabled()) {
          eng::hudtext::AppendHudTexts(*hud, viewport.height, root.contentScaleFactor(), list);
        }
      });
    }
    eng::UiDrawList ui =
        eng::ui::BuildUiDrawList(root, viewport.width, viewport.height, ui_textures_->AsResolver());
    // The floating texts have no clips, so the UI's clip indices stay valid.
    ui.items.insert(ui.items.begin(), std::make_move_iterator(list.items.begin()),
                    std::make_move_iterator(list.items.end()));
    list = std::move(ui);
    device_->DrawUi(list);
    ui_textures_->ReleaseUnused();
  }
  if (overlay_) {
    // Over the whole drawable, bars included: the overlay is not part of the game's screen.
    eng::DebugFrameStats stats;
    stats.frame_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - frame_start_).count();
    stats.draw_calls = device_->drawCallCount() - draw_calls_at_start_;
    overlay_->Draw(stats);
  }
  if (mode_ == Mode::Window) {
    display_->Present();
  } else {
    gl_->ThrottleFrame();
  }
}

void DesktopOutput::SaveScreenshot(const std::filesystem::path& path) {
  Frame frame = ReadFrame();
  eng::WritePng(path, frame.width, frame.height, frame.rgba);
}

DesktopOutput::Frame DesktopOutput::ReadFrame() {
  if (!drawn_) { Clear(); }
  const eng::ViewportRect viewport = display_->GameViewport();
  return {viewport.width, viewport.height, gl_->ReadPixels(viewport)};
}

void DesktopOutput::Clear() {
  gl_->ClearFrame(display_->DrawableSize(), display_->GameViewport(), kSkyColour, kBarColour);
  drawn_ = true;
}

}  // namespace parapet
