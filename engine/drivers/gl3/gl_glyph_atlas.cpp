// Glyph rasterising and shelf packing for the UI text.
#include "engine/drivers/gl3/gl_glyph_atlas.h"

#include <algorithm>
#include <stdexcept>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "engine/log/log.h"

namespace eng {

// Rasterises glyphs with FreeType and packs them into one RGBA page. A request goes through
// OpenFace, which caches faces by font, then SetSize, then the glyph cache, and only a miss
// renders and places a bitmap. Glyphs fill shelves from left to right, each shelf as tall as its
// tallest glyph. When no shelf fits, the page is marked full, new glyphs are refused, and
// BeginFrame empties it, so rectangles handed out during a frame stay valid until the next one
// starts. Each face keeps its font bytes alive for as long as FreeType may read them.
struct GlyphAtlas::Face {
  FT_Face face = nullptr;
  std::shared_ptr<const std::vector<uint8_t>> bytes;  // FreeType reads memory faces lazily
  int pixel_size = 0;
};

namespace {
constexpr int kPadding = 1;  // keeps neighbours out of a glyph's filtered edge
}

GlyphAtlas::GlyphAtlas(int page_size) : size_(std::max(page_size, 64)) {
  pixels_.assign(static_cast<size_t>(size_) * static_cast<size_t>(size_) * 4U, 0);
  // Colour is set to white once and never written again; glyphs change only the alpha. Filtering
  // at a glyph's edge therefore blends white with white and leaves no dark fringe.
  for (size_t i = 0; i < pixels_.size(); i += 4) { pixels_[i] = pixels_[i + 1] = pixels_[i + 2] = 255; }
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) { throw std::runtime_error("glyph atlas: FreeType does not start"); }
  library_ = lib;
}

GlyphAtlas::~GlyphAtlas() {
  // Faces belong to the library, so they are closed before it, and while their font bytes are
  // still held.
  for (auto& [key, face] : faces_) { FT_Done_Face(face->face); }
  faces_.clear();
  FT_Done_FreeType(static_cast<FT_Library>(library_));
}

GlyphAtlas::Face* GlyphAtlas::OpenFace(const FaceRef& font) {
  // A font in memory is keyed by the address of its bytes, and the cached face holds those bytes,
  // so the address cannot pass to another font meanwhile. A file gives a key such as
  // "file:a.ttf#0".
  const std::string key =
      (font.bytes ? "mem:" + std::to_string(reinterpret_cast<uintptr_t>(font.bytes.get())) + ":"
                  : std::string("file:")) +
      font.file + "#" + std::to_string(font.face);
  if (auto it = faces_.find(key); it != faces_.end()) { return it->second.get(); }
  // A font that failed once is not tried again, which also keeps the error to one log line.
  if (failed_.contains(key)) { return nullptr; }
  auto face = std::make_unique<Face>();
  FT_Error error = 0;
  if (font.bytes) {
    face->bytes = font.bytes;
    error = FT_New_Memory_Face(static_cast<FT_Library>(library_), font.bytes->data(),
                               static_cast<FT_Long>(font.bytes->size()), font.face, &face->face);
  } else {
    error = FT_New_Face(static_cast<FT_Library>(library_), font.file.c_str(), font.face, &face->face);
  }
  if (error != 0) {
    failed_.insert(key);
    log::Error("UI text: cannot open font " + font.file + " face " + std::to_string(font.face) +
               " (FreeType error " + std::to_string(error) + "); its text is not drawn");
    return nullptr;
  }
  return faces_.emplace(key, std::move(face)).first->second.get();
}

bool GlyphAtlas::SetSize(Face& face, int pixel_size) {
  if (face.pixel_size == pixel_size) { return true; }
  // A face has one current size, shared by every caller, so it is switched only when it differs
  // from the last one set. Width 0 means the same as the height.
  if (FT_Set_Pixel_Sizes(face.face, 0, static_cast<FT_UInt>(pixel_size)) != 0) { return false; }
  face.pixel_size = pixel_size;
  return true;
}

bool GlyphAtlas::LineMetrics(const FaceRef& font, int pixel_size, float* ascender, float* line_height) {
  Face* face = OpenFace(font);
  if (face == nullptr || !SetSize(*face, pixel_size)) { return false; }
  // FreeType gives 26.6 fixed point, hence the division by 64. The descender is negative below the
  // baseline: 1216 and -320 give an ascender of 19 and a line height of 24.
  const FT_Size_Metrics& m = face->face->size->metrics;
  *ascender = static_cast<float>(m.ascender) / 64.0F;
  *line_height = static_cast<float>(m.ascender - m.descender) / 64.0F;
  return true;
}

const GlyphAtlas::Glyph* GlyphAtlas::Get(const FaceRef& font, int pixel_size, char32_t code) {
  Face* face = OpenFace(font);
  if (face == nullptr || pixel_size < 1) { return nullptr; }
  // The face's address can serve as a key because faces stay in the cache until the atlas is
  // destroyed.
  const auto key = std::make_tuple(static_cast<const Face*>(face), pixel_size, code);
  // Looked up before the full check, so glyphs already on a full page are still served. Map
  // entries do not move, so the pointer holds until Clear.
  if (auto it = glyphs_.find(key); it != glyphs_.end()) { return &it->second; }
  if (full_ || !SetSize(*face, pixel_size)) { return nullptr; }
  if (FT_Load_Char(face->face, code, FT_LOAD_RENDER) != 0) {
    // A load that fails falls back to the replacement character U+FFFD, and the result is cached
    // under the code that was asked for.
    if (code == 0xFFFD || FT_Load_Char(face->face, 0xFFFD, FT_LOAD_RENDER) != 0) { return nullptr; }
  }
  const FT_GlyphSlot slot = face->face->glyph;
  const FT_Bitmap& bm = slot->bitmap;
  Glyph g;
  g.width = static_cast<int>(bm.width);
  g.height = static_cast<int>(bm.rows);
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  g.advance = static_cast<float>(slot->advance.x) / 64.0F;
  // A glyph without a bitmap, such as a space, takes no room on the page but is cached for its
  // advance.
  if (g.width > 0 && g.height > 0) {
    // A glyph larger than the empty page is refused without marking the page full, because
    // clearing would not make it fit.
    if (g.width + kPadding > size_ || g.height + kPadding > size_) { return nullptr; }
    // On a 1024 page with the shelf at x = 1010, a glyph 20 wide needs 1031, so a new shelf starts
    // below the tallest glyph of this one.
    if (shelf_x_ + g.width + kPadding > size_) {
      shelf_x_ = 0;
      shelf_y_ += shelf_h_;
      shelf_h_ = 0;
    }
    if (shelf_y_ + g.height + kPadding > size_) {
      full_ = true;  // emptied at the next frame; this frame's text misses the glyph
      log::Warning("UI text: the glyph page is full; it is cleared for the next frame");
      return nullptr;
    }
    g.x = shelf_x_;
    g.y = shelf_y_;
    for (int row = 0; row < g.height; ++row) {
      const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(row) * bm.pitch;
      for (int col = 0; col < g.width; ++col) {
        const size_t at =
            (static_cast<size_t>(g.y + row) * static_cast<size_t>(size_) + static_cast<size_t>(g.x + col)) *
            4U;
        // One-bit bitmaps store the leftmost pixel in the highest bit: column 10 is byte 1, bit 5.
        const auto bit = static_cast<unsigned>(7 - col % 8);
        pixels_[at + 3] =
            bm.pixel_mode == FT_PIXEL_MODE_MONO
                ? static_cast<uint8_t>(((static_cast<unsigned>(src[col / 8]) >> bit) & 1U) * 255U)
                : src[col];
      }
    }
    shelf_x_ += g.width + kPadding;
    shelf_h_ = std::max(shelf_h_, g.height + kPadding);
    dirty_ = true;
  }
  return &glyphs_.emplace(key, g).first->second;
}

void GlyphAtlas::BeginFrame() {
  if (full_) { Clear(); }
}

void GlyphAtlas::Clear() {
  // Open faces are kept; only the glyphs and their places are forgotten. The page counts as
  // changed, so the emptied alpha is uploaded too.
  glyphs_.clear();
  for (size_t i = 3; i < pixels_.size(); i += 4) { pixels_[i] = 0; }
  shelf_x_ = shelf_y_ = shelf_h_ = 0;
  full_ = false;
  dirty_ = true;
}

}  // namespace eng
