// The loaded asset types: raw bytes, UTF-8 text, CPU-side images (RGBA8, decoded from PNG,
// JPEG or a GIF's first frame) and prefab templates. Assets are immutable once loaded, except
// the prefab template, which the game may adjust (e.g. rescale) for later instances.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/pixel_buffer.h"
#include "engine/assets/prefab.h"

namespace eng {

enum class AssetKind { Bytes, Text, Texture, Prefab };

std::string_view KindName(AssetKind kind);
// By extension: .png .jpg .jpeg .gif are textures, .prefab is a prefab, anything else bytes.
AssetKind KindFromExtension(std::string_view path);

class Asset {
 public:
  Asset(AssetKind kind, std::string path) : kind_(kind), path_(std::move(path)) {}
  Asset(const Asset&) = delete;
  Asset& operator=(const Asset&) = delete;
  virtual ~Asset() = default;

  AssetKind kind() const { return kind_; }
  const std::string& path() const { return path_; }  // the relative resource path

 private:
  AssetKind kind_;
  std::string path_;
};

class BytesAsset : public Asset {
 public:
  BytesAsset(std::string path, std::vector<uint8_t> bytes)
      : Asset(AssetKind::Bytes, std::move(path)), bytes_(std::move(bytes)) {}
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// The file's text with a leading UTF-8 byte order mark removed.
class TextAsset : public Asset {
 public:
  TextAsset(std::string path, std::string text)
      : Asset(AssetKind::Text, std::move(path)), text_(std::move(text)) {}
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Pixels are RGBA8, rows from the top of the image down (width * height * 4 bytes).
class TextureAsset : public Asset {
 public:
  TextureAsset(std::string path, int width, int height, PixelBuffer pixels)
      : Asset(AssetKind::Texture, std::move(path)),
        width_(width),
        height_(height),
        pixels_(std::move(pixels)) {}
  int width() const { return width_; }
  int height() const { return height_; }
  const PixelBuffer& pixels() const { return pixels_; }
  // RGBA of one pixel, x from the left, y from the top.
  uint32_t PixelRGBA(int x, int y) const;

 private:
  int width_;
  int height_;
  PixelBuffer pixels_;
};

class PrefabAsset : public Asset {
 public:
  PrefabAsset(std::string path, PrefabTemplate prefab)
      : Asset(AssetKind::Prefab, std::move(path)), prefab_(std::move(prefab)) {}
  PrefabTemplate& prefab() { return prefab_; }
  const PrefabTemplate& prefab() const { return prefab_; }

 private:
  PrefabTemplate prefab_;
};

}  // namespace eng
