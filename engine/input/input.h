// The primary pointer (mouse or first finger) in screen pixels, origin bottom-left, the mouse
// wheel's steps and a few desktop keys. Backends and scripted runs write them before each
// frame; game code reads them.
#pragma once

#include <array>
#include <cstddef>

#include <glm/vec2.hpp>

namespace eng {

// Keys the desktop backend reports (debug toggles and the like); touch devices have none.
enum class Key { Escape, F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, Count };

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

  // Wheel steps of this frame: y > 0 away from the user (scroll up), x > 0 to the right.
  glm::vec2 mouseScrollDelta() const { return wheel_; }
  // A key went down since the last frame (repeats of a held key do not count).
  bool GetKeyDown(Key key) const;

  // Steps add up until the next frame.
  void AddWheel(glm::vec2 steps) { pending_wheel_ += steps; }
  void PressKey(Key key);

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
  glm::vec2 wheel_{0.0F, 0.0F};
  glm::vec2 pending_wheel_{0.0F, 0.0F};
  static constexpr size_t kKeyCount = static_cast<size_t>(Key::Count);
  std::array<bool, kKeyCount> keys_down_{};
  std::array<bool, kKeyCount> pending_keys_{};
};

}  // namespace eng
