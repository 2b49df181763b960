// The debug overlay (see debug_overlay.h) on the GUI library's SDL2 and OpenGL 3 backends.
#include "engine/drivers/imgui/debug_overlay.h"

#include <stdexcept>
#include <utility>

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include "engine/drivers/imgui/imgui_debug_gui.h"
#include "engine/log/log.h"

namespace eng {

namespace {

// Connects the GUI library to SDL and OpenGL and feeds it from three sides: an SDL event watch
// hands input to HandleEvent, a log handler keeps the latest tagged lines under a mutex, and Draw
// receives the frame's costs. Each Draw runs one complete GUI frame, which holds the statistics
// window when visible and the debug drawers' window when there are drawers.
const char* KindTag(log::LogKind kind) {
  switch (kind) {
    case log::LogKind::Warning:
      return "[W] ";
    case log::LogKind::Error:
    case log::LogKind::Assert:
    case log::LogKind::Exception:
      return "[E] ";
    default:
      return "[I] ";
  }
}

}  // namespace

DebugOverlay::DebugOverlay(SDL_Window* window) : window_(window) {
  if (window_ == nullptr) { throw std::runtime_error("debug overlay: no window"); }
  // The library's global context doubles as the one-per-process check.
  if (ImGui::GetCurrentContext() != nullptr) { throw std::runtime_error("debug overlay: one per process"); }
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing written next to the game
  io.LogFilename = nullptr;
  ImGui::StyleColorsDark();
  // The context argument is unused by the SDL backend; the GL context is the current one.
  if (!ImGui_ImplSDL2_InitForOpenGL(window_, SDL_GL_GetCurrentContext()) ||
      !ImGui_ImplOpenGL3_Init("#version 330 core")) {
    // The destructor does not run when a constructor throws, so the context is destroyed here;
    // otherwise another attempt would fail the check above.
    ImGui::DestroyContext();
    throw std::runtime_error("debug overlay: the GUI's GL backend did not start");
  }
  // Both callbacks capture this and events go straight to the GUI backend, so they are registered
  // only once the backends are up.
  SDL_AddEventWatch(&DebugOverlay::EventWatch, this);
  log_token_ =
      log::AddHandler([this](const std::string& text, const std::string& /*stack*/, log::LogKind kind) {
        std::lock_guard lock(log_mutex_);
        log_lines_.push_back(KindTag(kind) + text);
        // Drops the oldest line: with kLogLines at 8, a ninth line pushes out the first.
        while (log_lines_.size() > kLogLines) { log_lines_.pop_front(); }
      });
}

DebugOverlay::~DebugOverlay() {
  // The callbacks go first, so no event or log line is directed at a backend or context being torn
  // down.
  log::RemoveHandler(log_token_);
  SDL_DelEventWatch(&DebugOverlay::EventWatch, this);
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
}

int DebugOverlay::EventWatch(void* self, SDL_Event* event) {
  static_cast<DebugOverlay*>(self)->HandleEvent(*event);
  // SDL ignores the return value of an event watch.
  return 0;
}

void DebugOverlay::HandleEvent(const SDL_Event& event) {
  // Key repeats are excluded, or holding F1 would flicker the overlay. The toggling press itself
  // is not passed to the GUI.
  if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F1 && event.key.repeat == 0) {
    visible_ = !visible_;
    return;
  }
  ImGui_ImplSDL2_ProcessEvent(&event);
}

std::deque<std::string> DebugOverlay::LogLines() const {
  std::lock_guard lock(log_mutex_);
  // Returns a copy made under the lock, so Draw can go through the lines while other threads keep
  // logging.
  return log_lines_;
}

void DebugOverlay::Draw(const DebugFrameStats& stats) {
  // The GUI's clock and input advance even while hidden, so showing it does not jump.
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  if (visible_) {
    ImGui::SetNextWindowPos(ImVec2(8.0F, 8.0F), ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(0.75F);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                   ImGuiWindowFlags_NoNav;
    if (ImGui::Begin("Debug", nullptr, flags)) {
      const ImGuiIO& io = ImGui::GetIO();
      std::string state = state_name_ ? state_name_() : std::string();
      if (state.empty()) { state = "none"; }
      ImGui::Text("FPS %.1f", static_cast<double>(io.Framerate));
      ImGui::Text("frame %.2f ms", stats.frame_ms);
      ImGui::Text("draw calls %llu", static_cast<unsigned long long>(stats.draw_calls));
      ImGui::Text("state: %s", state.c_str());
      ImGui::Separator();
      for (const std::string& line : LogLines()) { ImGui::TextUnformatted(line.c_str()); }
    }
    // End is required even when Begin returns false.
    ImGui::End();
  }
  // Test screens' buttons and labels show whether or not the statistics do.
  const bool gui = !DebugGuiDrawers::Empty();
  if (gui) {
    ImGuiDebugGui debug_gui;
    debug_gui.DrawWindow();
  }
  // Render closes the frame begun above even if nothing is shown; only the GL drawing is skipped.
  ImGui::Render();
  if (visible_ || gui) { ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData()); }
}

}  // namespace eng
