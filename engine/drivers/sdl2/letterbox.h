// Letterboxing: where the game's fixed-aspect screen sits inside a window of any shape, and
// how a window position maps onto it. Pure arithmetic, shared by the display backend and its
// tests; nothing here touches the platform.
#pragma once

#include <glm/vec2.hpp>

#include "engine/servers/display_server.h"

namespace eng {

// The largest rectangle of aspect aspect_width:aspect_height that fits the drawable, centred
// (an odd leftover pixel goes to the right or top bar). Empty for an empty drawable.
ViewportRect LetterboxViewport(glm::ivec2 drawable, int aspect_width, int aspect_height);

struct GamePoint {
  glm::vec2 position{0.0F, 0.0F};  // game screen pixels, origin bottom-left, clamped into the viewport
  bool inside = false;             // false when the point lay in a bar or outside the window
};

// window_point is in window units, origin top-left, y down (a pixel's centre is +0.5);
// drawable pixels per window unit come from drawable / window.
GamePoint WindowToGame(glm::vec2 window_point, glm::ivec2 window_size, glm::ivec2 drawable_size,
                       const ViewportRect& viewport);

}  // namespace eng
