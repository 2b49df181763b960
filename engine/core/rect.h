// An axis-aligned rectangle: x, y and size. What x and y mean (corner or centre) is the user's.
#pragma once

namespace eng {

struct Rect {
  float x = 0.0F;
  float y = 0.0F;
  float width = 0.0F;
  float height = 0.0F;
};

}  // namespace eng
