// Letterbox arithmetic in 64-bit integers, so very large drawables cannot overflow, with the
// fitted side rounded to the nearest pixel.
#include "engine/drivers/sdl2/letterbox.h"

#include <algorithm>
#include <cstdint>

namespace eng {

ViewportRect LetterboxViewport(glm::ivec2 drawable, int aspect_width, int aspect_height) {
  if (drawable.x <= 0 || drawable.y <= 0 || aspect_width <= 0 || aspect_height <= 0) { return {}; }
  const int64_t w = drawable.x;
  const int64_t h = drawable.y;
  const int64_t aw = aspect_width;
  const int64_t ah = aspect_height;
  ViewportRect rect;
  if (w * ah > h * aw) {  // wider than the game: bars left and right
    rect.height = drawable.y;
    rect.width = static_cast<int>(std::clamp<int64_t>((2 * h * aw + ah) / (2 * ah), 1, w));
  } else {  // taller (or exact): bars at the bottom and top
    rect.width = drawable.x;
    rect.height = static_cast<int>(std::clamp<int64_t>((2 * w * ah + aw) / (2 * aw), 1, h));
  }
  rect.x = (drawable.x - rect.width) / 2;
  rect.y = (drawable.y - rect.height) / 2;
  return rect;
}

GamePoint WindowToGame(glm::vec2 window_point, glm::ivec2 window_size, glm::ivec2 drawable_size,
                       const ViewportRect& viewport) {
  GamePoint result;
  if (window_size.x <= 0 || window_size.y <= 0 || viewport.IsEmpty()) { return result; }
  const float scale_x = static_cast<float>(drawable_size.x) / static_cast<float>(window_size.x);
  const float scale_y = static_cast<float>(drawable_size.y) / static_cast<float>(window_size.y);
  const float from_left = window_point.x * scale_x;
  const float from_bottom = static_cast<float>(drawable_size.y) - window_point.y * scale_y;
  const glm::vec2 game{from_left - static_cast<float>(viewport.x),
                       from_bottom - static_cast<float>(viewport.y)};
  const auto width = static_cast<float>(viewport.width);
  const auto height = static_cast<float>(viewport.height);
  result.inside = game.x >= 0.0F && game.x <= width && game.y >= 0.0F && game.y <= height;
  result.position = {std::clamp(game.x, 0.0F, width), std::clamp(game.y, 0.0F, height)};
  return result;
}

}  // namespace eng
