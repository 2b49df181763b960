// The UI pass: vertices built on the CPU per frame (six per quad), one buffer upload, one
// draw per run of equal texture and clip.
#include "engine/drivers/gl3/gl_ui_renderer.h"

#include <algorithm>
#include <cmath>

#include <epoxy/gl.h>
#include <glm/geometric.hpp>

#include "engine/core/utf8.h"
#include "engine/drivers/gl3/gl_program.h"
#include "engine/drivers/gl3/gl_shaders.h"

namespace eng {

// Turns a UI draw list into textured triangles. Draw walks the items in list order while AddQuad
// and AddText append to vertices_ and open or extend entries in batches_; then it uploads the
// glyph page if it changed and the vertices, and issues the batches. List order is paint order,
// since depth testing is off. Each batch stores an offset into vertices_, so both vectors are
// cleared together and filled only through AddQuad. Construction, drawing and destruction all need
// the GL context current.
GlUiRenderer::GlUiRenderer()
    : program_(std::make_unique<GlProgram>(gl_shaders::kUiVertex, gl_shaders::kUiFragment, "ui")) {
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  const auto stride = static_cast<GLsizei>(sizeof(Vertex));
  // A vertex is twelve floats: position at 0, uv at 2, colour at 4, bounds at 8. These offsets and
  // the locations must match both the field order of Vertex and the inputs of kUiVertex.
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(2 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(4 * sizeof(float)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(8 * sizeof(float)));
  glBindVertexArray(0);
  glGenTextures(1, &glyph_texture_);
  glBindTexture(GL_TEXTURE_2D, glyph_texture_);
  // The default minifying filter expects mipmaps, and a texture without them would be incomplete;
  // plain linear filtering needs only the one level.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

GlUiRenderer::~GlUiRenderer() {
  glDeleteTextures(1, &glyph_texture_);
  glDeleteBuffers(1, &vbo_);
  glDeleteVertexArrays(1, &vao_);
}

void GlUiRenderer::AddQuad(const glm::vec2 (&c)[4], glm::vec2 uv_min, glm::vec2 uv_max, glm::vec4 color,
                           unsigned texture, int clip, bool rotated) {
  // Only the last batch is compared, so textures A, B, A give three batches. Merging the two A
  // runs would paint the second one beneath B.
  if (batches_.empty() || batches_.back().texture != texture || batches_.back().clip != clip) {
    batches_.push_back({texture, clip, vertices_.size(), 0});
  }
  // v flipped: the list's v runs down the image, the device's textures have v = 0 at the bottom.
  const float v0 = 1.0F - uv_min.y;
  const float v1 = 1.0F - uv_max.y;
  // The region's corners top-left, top-right, bottom-right, bottom-left; a rotated region
  // starts one corner further round.
  const glm::vec2 region[4] = {{uv_min.x, v0}, {uv_max.x, v0}, {uv_max.x, v1}, {uv_min.x, v1}};
  // With a turn of 1, corner 0 takes region[1] (top-right) and corner 3 wraps round to region[0].
  const int turn = rotated ? 1 : 0;
  // The shader's clamp needs the low edge first, and flipping v swaps the order: uv_min.y 0.25 and
  // uv_max.y 0.5 give v0 0.75 and v1 0.5, hence w0 0.5 and w1 0.75. Taking min and max also covers
  // a mirrored quad whose uv_min exceeds its uv_max.
  const float u0 = std::min(uv_min.x, uv_max.x);
  const float u1 = std::max(uv_min.x, uv_max.x);
  const float w0 = std::min(v0, v1);
  const float w1 = std::max(v0, v1);
  const auto corner = [&](int i) {
    const glm::vec2 uv = region[(i + turn) % 4];
    return Vertex{c[i].x, c[i].y, uv.x, uv.y, color.r, color.g, color.b, color.a, u0, w0, u1, w1};
  };
  const Vertex tl = corner(0);
  const Vertex tr = corner(1);
  const Vertex br = corner(2);
  const Vertex bl = corner(3);
  // Two triangles sharing the top-left to bottom-right diagonal. There is no index buffer, so two
  // corners are repeated, and count must grow by the same six.
  vertices_.insert(vertices_.end(), {tl, tr, br, tl, br, bl});
  batches_.back().count += 6;
}

void GlUiRenderer::AddText(const UiTextRun& run, int clip) {
  // Glyphs are rasterised at their final stage size: run.size 20 with an axis_y of length 1.5 asks
  // for 30 pixels. Returning on a zero scale also protects the divisions by it below.
  const float scale = glm::length(run.axis_y);
  if (scale <= 0.0F || run.size <= 0.0F || run.color.a <= 0.0F) { return; }
  const int pixel_size = std::max(1, static_cast<int>(std::lround(run.size * scale)));
  const GlyphAtlas::FaceRef font{run.font_file, run.face, run.font_bytes};
  float ascender = 0.0F;
  float line_height = 0.0F;
  if (!glyphs_.LineMetrics(font, pixel_size, &ascender, &line_height)) { return; }
  const auto page = static_cast<float>(glyphs_.pageSize());
  // Pixels of the rasterised line -> stage pixels through the run's axes.
  const glm::vec2 ux = run.axis_x / scale;
  // Both axes are divided by the length of axis_y, so horizontal stretch survives: axis_x (3, 0)
  // and axis_y (0, 1.5) give ux (2, 0) and uy (0, 1).
  const glm::vec2 uy = run.axis_y / scale;
  glm::vec2 origin = run.origin;
  // A pivot needs the width before anything is placed, so the text is walked twice. This loop must
  // advance exactly like the drawing loop, including the spacing after the last glyph. With pivot
  // (0.5, 0.5), width 80 and line height 20, the origin moves back 40 along ux and 10 along uy.
  if (run.pivot != glm::vec2(0.0F)) {
    float width = 0.0F;
    for (size_t i = 0; i < run.text.size();) {
      if (const GlyphAtlas::Glyph* g = glyphs_.Get(font, pixel_size, utf8::Next(run.text, i))) {
        width += g->advance + run.letter_spacing * scale;
      }
    }
    origin -= run.pivot.x * width * ux + run.pivot.y * line_height * uy;
  }
  float pen = 0.0F;
  for (size_t i = 0; i < run.text.size();) {
    const char32_t code = utf8::Next(run.text, i);
    const GlyphAtlas::Glyph* g = glyphs_.Get(font, pixel_size, code);
    if (g == nullptr) { continue; }
    // A glyph without a bitmap, such as a space, adds no quad but still moves the pen.
    if (g->width > 0 && g->height > 0) {
      const float x0 = pen + static_cast<float>(g->left);
      // The line's top is y = 0 and the baseline lies at the ascender: ascender 18 and top 14 put
      // the glyph's upper edge at 4.
      const float y0 = ascender - static_cast<float>(g->top);
      const float x1 = x0 + static_cast<float>(g->width);
      const float y1 = y0 + static_cast<float>(g->height);
      const glm::vec2 corners[4] = {origin + x0 * ux + y0 * uy, origin + x1 * ux + y0 * uy,
                                    origin + x1 * ux + y1 * uy, origin + x0 * ux + y1 * uy};
      AddQuad(corners, {static_cast<float>(g->x) / page, static_cast<float>(g->y) / page},
              {static_cast<float>(g->x + g->width) / page, static_cast<float>(g->y + g->height) / page},
              run.color, glyph_texture_, clip);
    }
    pen += g->advance + run.letter_spacing * scale;
  }
}

void GlUiRenderer::Draw(const UiDrawList& ui, const ViewportRect& screen,
                        const std::function<unsigned(uint32_t)>& texture_for, unsigned white) {
  // Reset before the early returns, so a skipped frame reports zero draw calls.
  draw_calls_ = 0;
  if (screen.IsEmpty() || ui.screen_width <= 0 || ui.screen_height <= 0) { return; }
  vertices_.clear();
  batches_.clear();
  glyphs_.BeginFrame();
  for (const UiDrawItem& item : ui.items) {
    // An index outside the clip list becomes -1, the whole screen, which keeps the lookup in the
    // batch loop within range.
    const int clip = item.clip >= 0 && static_cast<size_t>(item.clip) < ui.clips.size() ? item.clip : -1;
    if (item.kind == UiDrawItem::Kind::Text) {
      AddText(item.text, clip);
      continue;
    }
    const unsigned texture = item.quad.texture == 0 ? white : texture_for(item.quad.texture);
    if (texture == 0 || item.quad.color.a <= 0.0F) { continue; }
    AddQuad(item.quad.corners, item.quad.uv_min, item.quad.uv_max, item.quad.color, texture, clip,
            item.quad.rotated);
  }
  if (vertices_.empty()) { return; }
  // Uploaded after the whole list is laid out and before the first draw, so no batch samples the
  // page as it was before this frame's text.
  if (glyphs_.dirty()) {
    glBindTexture(GL_TEXTURE_2D, glyph_texture_);
    GlUploadRgba(glyphs_.pageSize(), glyphs_.pageSize(), glyphs_.pixels());
    glyphs_.ClearDirty();
  }

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(screen.x, screen.y, screen.width, screen.height);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha has its own source factor so that coverage accumulates: 0.5 over 0.5 gives 0.75, where
  // the colour factors would give 0.5.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_SCISSOR_TEST);
  program_->Use();
  glUniform2f(program_->Uniform("u_screen"), static_cast<float>(ui.screen_width),
              static_cast<float>(ui.screen_height));
  glUniform1i(program_->Uniform("u_tex"), 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(vao_);
  // The vertex array does not record the GL_ARRAY_BUFFER binding, so the upload needs it bound
  // again here.
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), vertices_.data(),
               GL_STREAM_DRAW);
  // Clips are in stage pixels and scissors in framebuffer pixels: a 1280-wide stage on a 1920-wide
  // screen gives sx 1.5.
  const float sx = static_cast<float>(screen.width) / static_cast<float>(ui.screen_width);
  const float sy = static_cast<float>(screen.height) / static_cast<float>(ui.screen_height);
  for (const Batch& b : batches_) {
    if (b.clip < 0) {
      glScissor(screen.x, screen.y, screen.width, screen.height);
    } else {
      const glm::vec4 c = ui.clips[static_cast<size_t>(b.clip)];
      // Stage y runs down from the screen's top; GL's scissor counts up from the bottom.
      // Edges round to the nearest pixel boundary: a pixel is inside when its centre is, as for
      // the quads themselves (floor/ceil let a neighbour's edge column through).
      const int x0 = std::max(screen.x, screen.x + static_cast<int>(std::lround(c.x * sx)));
      const int x1 =
          std::min(screen.x + screen.width, screen.x + static_cast<int>(std::lround((c.x + c.z) * sx)));
      // The clip is x, y, width, height, so its bottom edge gives the lower GL bound. For screen.y
      // 0, height 1080 and sy 1.5, a clip at y 100 with height 200 gives y0 630 and y1 930.
      const int y0 =
          std::max(screen.y, screen.y + screen.height - static_cast<int>(std::lround((c.y + c.w) * sy)));
      const int y1 = std::min(screen.y + screen.height,
                              screen.y + screen.height - static_cast<int>(std::lround(c.y * sy)));
      // A clip that is empty or off the screen skips its batch; glScissor rejects negative sizes.
      if (x1 <= x0 || y1 <= y0) { continue; }
      glScissor(x0, y0, x1 - x0, y1 - y0);
    }
    glBindTexture(GL_TEXTURE_2D, b.texture);
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
    ++draw_calls_;
  }
  // Scissor and depth mask also limit glClear, so leaving them set would affect a later clear.
  // Depth test and culling stay disabled on return.
  glBindVertexArray(0);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}

}  // namespace eng
