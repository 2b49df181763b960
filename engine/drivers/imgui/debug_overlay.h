// The desktop debug overlay: an immediate-mode GUI window drawn over the finished frame with
// frames per second, frame time, draw calls, the game's current state and the last log lines.
// F1 toggles it. Only app/ links this driver; the state name comes from a function app/ sets,
// so the engine knows nothing of the game.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

struct SDL_Window;
union SDL_Event;

namespace eng {

// What one frame cost; the overlay shows it as it is.
struct DebugFrameStats {
  double frame_ms = 0.0;    // the game's frame: engine frame plus drawing
  uint64_t draw_calls = 0;  // GL draw calls of the frame
};

class DebugOverlay {
 public:
  static constexpr size_t kLogLines = 8;

  // Made on the window's GL context, which must be current and outlive the overlay. One overlay
  // per process (the GUI's context is global). Throws std::runtime_error when the GL backend
  // cannot start.
  explicit DebugOverlay(SDL_Window* window);
  DebugOverlay(const DebugOverlay&) = delete;
  DebugOverlay& operator=(const DebugOverlay&) = delete;
  ~DebugOverlay();

  void SetVisible(bool visible) { visible_ = visible; }
  bool visible() const { return visible_; }
  // The text after "state:"; unset or empty shows "none".
  void SetStateNameProvider(std::function<std::string()> provider) { state_name_ = std::move(provider); }

  // Draws the overlay over what the frame holds (when visible); call after the game's frame,
  // before presenting.
  void Draw(const DebugFrameStats& stats);

  // One platform event (the overlay also watches SDL's queue itself): F1 toggles; the GUI gets
  // the rest. Public so tests can feed made-up events.
  void HandleEvent(const SDL_Event& event);
  // The log lines kept, oldest first, as shown.
  std::deque<std::string> LogLines() const;

 private:
  static int EventWatch(void* self, SDL_Event* event);

  SDL_Window* window_;
  bool visible_ = false;
  std::function<std::string()> state_name_;
  uint64_t log_token_ = 0;
  mutable std::mutex log_mutex_;  // log handlers run on any thread
  std::deque<std::string> log_lines_;
};

}  // namespace eng
