// The UI as a backend draws it: textured, tinted quads and single-line text runs in drawing
// order, each with an optional clip rectangle. Plain data with no link to the UI toolkit, so a
// render device depends on this header alone. Coordinates are stage pixels: origin at the
// top-left of the game screen, y down (the toolkit's global space).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace eng {

// Corners in order top-left, top-right, bottom-right, bottom-left; uv_min is the top-left
// texel corner and uv_max the bottom-right (v runs down the image's rows). A null texture
// draws the plain colour.
struct UiQuad {
  glm::vec2 corners[4]{};
  glm::vec2 uv_min{0.0F, 0.0F};
  glm::vec2 uv_max{1.0F, 1.0F};
  // The region holds the image turned a quarter turn clockwise: corner 0 (top-left) takes the
  // region's top-right, and so on round.
  bool rotated = false;
  glm::vec4 color{1.0F};  // straight alpha, the object's alpha already multiplied in
  uint32_t texture = 0;   // TextureId value; 0 = none
};

// One line of text. origin is the top-left of the line box; axis_x and axis_y are what one
// local unit to the right and down becomes in stage pixels (scale and rotation of the object).
struct UiTextRun {
  std::string font_file;  // path, or a label with font_bytes
  int face = 0;
  std::shared_ptr<const std::vector<uint8_t>> font_bytes;  // in-memory font; null: read font_file
  float size = 12.0F;                                      // local units
  float letter_spacing = 0.0F;
  glm::vec2 origin{0.0F, 0.0F};
  glm::vec2 axis_x{1.0F, 0.0F};
  glm::vec2 axis_y{0.0F, 1.0F};
  glm::vec4 color{0.0F, 0.0F, 0.0F, 1.0F};
  std::string text;  // UTF-8, no line breaks
  // The point of the line box placed at origin, in fractions of its width and height: (0, 0)
  // its top-left, (0.5, 0.5) its middle (texts centred on a point, like damage numbers).
  glm::vec2 pivot{0.0F, 0.0F};
};

struct UiDrawItem {
  enum class Kind { Quad, Text };
  Kind kind = Kind::Quad;
  int clip = -1;  // index into UiDrawList::clips; -1 = the whole screen
  UiQuad quad;
  UiTextRun text;
};

struct UiDrawList {
  int screen_width = 0;  // pixels of the game screen
  int screen_height = 0;
  std::vector<glm::vec4> clips;   // x, y, width, height in stage pixels
  std::vector<UiDrawItem> items;  // back to front
};

}  // namespace eng
