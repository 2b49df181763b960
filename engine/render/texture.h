// Texture references as the renderer sees them: a name, a size, the pixels of an image (shared,
// immutable) and the device id that holds them (null until uploaded). Shared assets: keep them
// in std::shared_ptr. The render context uploads an image the first time a frame uses it and
// frees the device copy once the last owner lets go. A RenderTexture is a texture that cameras
// draw into; the render context makes its device target the same way.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/pixel_buffer.h"
#include "engine/servers/render_device.h"

namespace eng {

class Texture {
 public:
  // Sizes below 1 are taken as 1 (a texture always has a pixel).
  Texture(std::string name, int width, int height, TextureId id = {});
  // An image: RGBA8 rows from the top, width * height * 4 bytes (other lengths are refused by
  // the device at upload). The pixels are shared, never changed: a decoded image's buffer is
  // used as it is.
  Texture(std::string name, int width, int height, std::shared_ptr<const PixelBuffer> pixels);
  Texture(std::string name, int width, int height, std::shared_ptr<const std::vector<uint8_t>> pixels);
  virtual ~Texture() = default;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  int width() const { return width_; }
  int height() const { return height_; }
  // Null for render targets and for textures whose device copy someone else made.
  const std::shared_ptr<const PixelBuffer>& pixels() const { return pixels_; }
  bool hasPixels() const { return pixels_ != nullptr; }
  // The device texture; null before upload. Set by whoever uploads it (the render context).
  TextureId id() const { return id_; }
  void SetId(TextureId id) { id_ = id; }
  virtual bool isRenderTexture() const { return false; }

 private:
  std::string name_;
  int width_;
  int height_;
  std::shared_ptr<const PixelBuffer> pixels_;
  TextureId id_;
};

class RenderTexture : public Texture {
 public:
  RenderTexture(int width, int height, std::string name = "RenderTexture");
  bool isRenderTexture() const override { return true; }
};

}  // namespace eng
