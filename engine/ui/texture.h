// Images as the UI sees them: a texture (an atlas image or an externally loaded picture) and
// a sprite (a rectangle of a texture). The toolkit only carries them; the renderer uploads
// the bytes and fills render_id. Textures are shared: sprites and loaders keep them alive.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/rect.h"

namespace eng::ui {

struct Texture {
  std::string file;  // where it came from (atlas file name or URL)
  int width = 0;     // pixels, 0 when not known yet
  int height = 0;
  std::vector<uint8_t> bytes;  // the encoded image as loaded (PNG, JPEG), may be empty
  uint64_t render_id = 0;      // the render device's texture id; 0 until uploaded
};

using TexturePtr = std::shared_ptr<Texture>;

struct Sprite {
  std::string atlas;   // atlas id inside its package
  TexturePtr texture;  // null when the atlas image was not loaded
  Rect rect;           // pixels inside the texture
  // Stored turned a quarter turn clockwise in the atlas: rect is the atlas region, so the
  // sprite as drawn is rect.height wide and rect.width tall.
  bool rotated = false;
  bool IsEmpty() const { return rect.width <= 0.0F || rect.height <= 0.0F; }
  // Nine-slice: the middle rectangle (sprite pixels) that stretches; the corners outside it
  // keep their size and the edges stretch one way, so a small panel sprite frames any size.
  std::optional<Rect> scale9Grid;
  float drawnWidth() const { return rotated ? rect.height : rect.width; }
  float drawnHeight() const { return rotated ? rect.width : rect.height; }
};

}  // namespace eng::ui
