// The primary pointer (mouse or first finger) in screen pixels, origin bottom-left.
// Backends and scripted runs write it before each frame; game code reads it.
#pragma once

#include <glm/vec2.hpp>

namespace eng {

class Input {
 public:
  // Pointer state as the game reads it.
  bool GetMouseButton(int button) const { return button == 0 && down_; }
  bool GetMouseButtonDown(int button) const { return button == 0 && pressed_this_frame_; }
  bool GetMouseButtonUp(int button) const { return button == 0 && released_this_frame_; }
  glm::vec2 mousePosition() const { return position_; }
  int touchCount() const { return down_ ? 1 : 0; }

  // Written by a backend or a script; edges show on the next frame's reads.
  void SetPointer(bool down, glm::vec2 position);
  void MovePointer(glm::vec2 position) { position_ = position; }

  // Called by the engine at the start of each frame: turns pending writes into this frame's state.
  void BeginFrame();

 private:
  bool down_ = false;
  bool pending_down_ = false;
  bool pressed_this_frame_ = false;
  bool released_this_frame_ = false;
  bool press_pending_ = false;
  bool release_pending_ = false;
  glm::vec2 position_{0.0F, 0.0F};
};

}  // namespace eng
