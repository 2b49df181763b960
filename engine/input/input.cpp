// Pointer state: writes from a backend or a script are held until the next BeginFrame, so a
// press or release shows as an edge for exactly one frame, even a tap shorter than a frame.
#include "engine/input/input.h"

namespace eng {

void Input::SetPointer(bool down, glm::vec2 position) {
  position_ = position;
  if (down == pending_down_) return;
  pending_down_ = down;
  if (down) {
    press_pending_ = true;
  } else {
    release_pending_ = true;
  }
}

void Input::BeginFrame() {
  pressed_this_frame_ = press_pending_;
  released_this_frame_ = release_pending_;
  down_ = pending_down_;
  press_pending_ = false;
  release_pending_ = false;
}

}  // namespace eng
