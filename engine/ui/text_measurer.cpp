// FreeType faces opened on first use and kept per (file, face); glyph advances read with
// FT_Get_Advance in font units (no scaling, no hinting) and cached per code point, so a
// measurement at any size is a sum of cached values times size / units-per-em.
#include "engine/ui/text_measurer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/utf8.h"
#include "engine/log/log.h"
#include "engine/ui/font_registry.h"

namespace eng::ui {

namespace {

struct Face {
  FT_Face face = nullptr;
  std::shared_ptr<const std::vector<uint8_t>> bytes;  // FreeType reads memory faces in place
  float units_per_em = 1000.0F;
  float ascender = 880.0F;
  float descender = -120.0F;
  std::unordered_map<char32_t, float> advances;  // font units
  ~Face() {
    if (face != nullptr) { FT_Done_Face(face); }
  }
};

std::map<std::pair<std::string, int>, std::unique_ptr<Face>>& Faces() {
  static std::map<std::pair<std::string, int>, std::unique_ptr<Face>> faces;
  return faces;
}

struct Library {
  FT_Library lib = nullptr;
  bool failed = false;
  Library() {
    if (FT_Init_FreeType(&lib) != 0) {
      lib = nullptr;
      failed = true;
      log::Error("TextMeasurer: FreeType could not be initialised; text sizes are estimated");
    }
  }
  // Faces must go before the library that made them; the face cache may have been made
  // first (and so outlive this object), so it is emptied here.
  ~Library() {
    Faces().clear();
    if (lib != nullptr) { FT_Done_FreeType(lib); }
  }
};

Library& Lib() {
  static Library library;
  return library;
}

std::set<std::pair<std::string, int>>& Failed() {
  static std::set<std::pair<std::string, int>> failed;
  return failed;
}

// The face for a font name, or null (reported once) when it cannot be opened.
Face* OpenFace(const std::string& font_name) {
  const FontSource source = FontRegistry::Resolve(font_name);
  const auto key = std::make_pair(source.file, source.face);
  auto& faces = Faces();
  if (auto it = faces.find(key); it != faces.end()) { return it->second.get(); }
  if (Failed().count(key) != 0) { return nullptr; }
  Library& library = Lib();
  if (library.lib == nullptr) { return nullptr; }
  auto face = std::make_unique<Face>();
  FT_Error error = 0;
  if (source.bytes) {
    face->bytes = source.bytes;
    error = FT_New_Memory_Face(library.lib, source.bytes->data(), static_cast<FT_Long>(source.bytes->size()),
                               source.face, &face->face);
  } else {
    error = FT_New_Face(library.lib, source.file.c_str(), source.face, &face->face);
  }
  if (error != 0 || face->face == nullptr) {
    face->face = nullptr;
    Failed().insert(key);
    log::Error("TextMeasurer: font '" + font_name + "' (file '" + source.file + "', face " +
               std::to_string(source.face) + ") could not be opened (FreeType error " +
               std::to_string(error) + "); text sizes are estimated");
    return nullptr;
  }
  if (face->face->units_per_EM > 0) {
    face->units_per_em = static_cast<float>(face->face->units_per_EM);
    face->ascender = static_cast<float>(face->face->ascender);
    face->descender = static_cast<float>(face->face->descender);
  }
  Face* raw = face.get();
  faces.emplace(key, std::move(face));
  return raw;
}

// The face for a font name through a cache by name (a frame's measuring resolves no paths),
// looked up again after any change of the font registry.
Face* FaceFor(const std::string& font_name) {
  struct Resolved {
    uint64_t revision;
    Face* face;
  };
  static std::unordered_map<std::string, Resolved> by_name;
  const uint64_t revision = FontRegistry::revision();
  if (auto it = by_name.find(font_name); it != by_name.end() && it->second.revision == revision) {
    return it->second.face;
  }
  Face* face = OpenFace(font_name);
  by_name.insert_or_assign(font_name, Resolved{revision, face});
  return face;
}

float AdvanceUnits(Face& face, char32_t cp) {
  if (auto it = face.advances.find(cp); it != face.advances.end()) { return it->second; }
  const FT_UInt glyph = FT_Get_Char_Index(face.face, cp);  // 0: the missing-glyph box
  FT_Fixed advance = 0;
  if (FT_Get_Advance(face.face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING, &advance) != 0) { advance = 0; }
  const float units = static_cast<float>(advance);
  face.advances.emplace(cp, units);
  return units;
}

bool IsWide(char32_t cp) { return cp >= 0x2E80; }

}  // namespace

TextSize TextMeasurer::Measure(const std::string& font_name, float size, std::string_view text,
                               float letter_spacing, float leading) {
  if (!(size > 0.0F)) { return {}; }
  Face* face = FaceFor(font_name);
  const float scale = face != nullptr ? size / face->units_per_em : 0.0F;
  const float line_height = LineHeight(font_name, size);
  float widest = 0.0F;
  float line_width = 0.0F;
  int glyphs_in_line = 0;
  int lines = 1;
  size_t i = 0;
  while (i < text.size()) {
    const char32_t cp = utf8::Next(text, i);
    if (cp == U'\r') { continue; }
    if (cp == U'\n') {
      widest = std::max(widest, line_width);
      line_width = 0.0F;
      glyphs_in_line = 0;
      ++lines;
      continue;
    }
    const float advance =
        face != nullptr ? AdvanceUnits(*face, cp) * scale : size * (IsWide(cp) ? 1.0F : 0.5F);
    if (glyphs_in_line > 0) { line_width += letter_spacing; }
    line_width += advance;
    ++glyphs_in_line;
  }
  widest = std::max(widest, line_width);
  if (text.empty()) { return {0.0F, line_height}; }
  return {widest, static_cast<float>(lines) * line_height + static_cast<float>(lines - 1) * leading};
}

float TextMeasurer::LineHeight(const std::string& font_name, float size) {
  if (!(size > 0.0F)) { return 0.0F; }
  Face* face = FaceFor(font_name);
  if (face == nullptr) { return size * 1.2F; }
  return (face->ascender - face->descender) * size / face->units_per_em;
}

void TextMeasurer::ClearCache() {
  Faces().clear();
  Failed().clear();
}

}  // namespace eng::ui
