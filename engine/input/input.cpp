// Pointer, wheel and key state: writes from a backend or a script are held until the next BeginFrame, so a
// press or release shows as an edge for exactly one frame, even a tap shorter than a frame.
#include "engine/input/input.h"

namespace eng {

void Input::SetPointer(bool down, glm::vec2 position) {
  position_ = position;
  if (down == pending_down_) { return; }
  pending_down_ = down;
  if (down) {
    press_pending_ = true;
  } else {
    release_pending_ = true;
  }
}

bool Input::GetKeyDown(Key key) const {
  const auto i = static_cast<size_t>(key);
  return i < kKeyCount && keys_down_[i];
}

void Input::PressKey(Key key) {
  const auto i = static_cast<size_t>(key);
  if (i < kKeyCount) { pending_keys_[i] = true; }
}

void Input::BeginFrame() {
  wheel_ = pending_wheel_;
  pending_wheel_ = {0.0F, 0.0F};
  keys_down_ = pending_keys_;
  pending_keys_ = {};
  pressed_this_frame_ = press_pending_;
  released_this_frame_ = release_pending_;
  down_ = pending_down_;
  press_pending_ = false;
  release_pending_ = false;
}

}  // namespace eng
