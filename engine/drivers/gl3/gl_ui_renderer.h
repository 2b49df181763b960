// Draws the UI draw list with one program: quads batched into as few draw calls as texture
// and clip changes allow, text laid out from the glyph atlas, straight-alpha blending, clip
// rectangles as scissor boxes. Owned by the GL render device (same context and thread).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/drivers/gl3/gl_glyph_atlas.h"
#include "engine/servers/display_server.h"
#include "engine/servers/ui_draw.h"

namespace eng {

class GlProgram;

class GlUiRenderer {
 public:
  GlUiRenderer();
  GlUiRenderer(const GlUiRenderer&) = delete;
  GlUiRenderer& operator=(const GlUiRenderer&) = delete;
  ~GlUiRenderer();

  // screen: the game screen in the default framebuffer's pixels. texture_for maps a device
  // texture id to its GL texture (0: unknown, the quad is left out); white is used for plain colour.
  void Draw(const UiDrawList& ui, const ViewportRect& screen,
            const std::function<unsigned(uint32_t)>& texture_for, unsigned white);

  GlyphAtlas& glyphs() { return glyphs_; }
  int lastDrawCalls() const { return draw_calls_; }

 private:
  // bounds: the quad's texture region (u0, v0, u1, v1); sampling stays half a texel inside it.
  struct Vertex {
    float x, y, u, v, r, g, b, a;
    float u0, v0, u1, v1;
  };
  struct Batch {
    unsigned texture;
    int clip;
    size_t first;
    size_t count;
  };
  void AddQuad(const glm::vec2 (&corners)[4], glm::vec2 uv_min, glm::vec2 uv_max, glm::vec4 color,
               unsigned texture, int clip, bool rotated = false);
  void AddText(const UiTextRun& run, int clip);

  std::unique_ptr<GlProgram> program_;
  unsigned vao_ = 0;
  unsigned vbo_ = 0;
  unsigned glyph_texture_ = 0;
  GlyphAtlas glyphs_;
  std::vector<Vertex> vertices_;
  std::vector<Batch> batches_;
  int draw_calls_ = 0;
};

}  // namespace eng
