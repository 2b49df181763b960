// The glyph atlas of the UI text: glyphs rasterised by FreeType on first use (any face the
// text names, CJK included) into one RGBA page, white with the coverage as alpha, so text
// draws through the same tinted-quad path as images. CPU side only: the UI renderer uploads
// the page when it changed. A full page is cleared and filled again from the next frame.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace eng {

class GlyphAtlas {
 public:
  struct Glyph {
    int x = 0;  // top-left in the page, pixels
    int y = 0;
    int width = 0;
    int height = 0;
    int left = 0;  // pen to bitmap left edge, pixels
    int top = 0;   // baseline to bitmap top, pixels (up)
    float advance = 0.0F;
  };
  struct FaceRef {
    std::string file;
    int face = 0;
    std::shared_ptr<const std::vector<uint8_t>> bytes;
  };

  explicit GlyphAtlas(int page_size = 1024);
  GlyphAtlas(const GlyphAtlas&) = delete;
  GlyphAtlas& operator=(const GlyphAtlas&) = delete;
  ~GlyphAtlas();

  // Null when the font cannot be opened (reported once per font) or the page is full.
  const Glyph* Get(const FaceRef& font, int pixel_size, char32_t code);
  // Ascender and line height (ascender - descender) at this pixel size, in pixels; false when
  // the font cannot be opened.
  bool LineMetrics(const FaceRef& font, int pixel_size, float* ascender, float* line_height);

  int pageSize() const { return size_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }  // RGBA, top row first
  bool dirty() const { return dirty_; }
  void ClearDirty() { dirty_ = false; }
  // Starts a new frame: a page that filled up during the last one is emptied.
  void BeginFrame();

 private:
  struct Face;
  Face* OpenFace(const FaceRef& font);
  bool SetSize(Face& face, int pixel_size);
  void Clear();

  int size_;
  std::vector<uint8_t> pixels_;
  bool dirty_ = true;
  bool full_ = false;
  int shelf_x_ = 0;
  int shelf_y_ = 0;
  int shelf_h_ = 0;
  void* library_ = nullptr;  // FT_Library
  std::unordered_map<std::string, std::unique_ptr<Face>> faces_;
  std::unordered_set<std::string> failed_;
  std::map<std::tuple<const Face*, int, char32_t>, Glyph> glyphs_;
};

}  // namespace eng
