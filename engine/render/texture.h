// Texture references as the renderer sees them: a name, a size and the device id that holds
// the pixels (null until uploaded). Shared assets: keep them in std::shared_ptr. A
// RenderTexture is a texture that cameras draw into; the render context makes its device
// target the first time a camera with it as target is drawn.
#pragma once

#include <memory>
#include <string>

#include "engine/servers/render_device.h"

namespace eng {

class Texture {
 public:
  // Sizes below 1 are taken as 1 (a texture always has a pixel).
  Texture(std::string name, int width, int height, TextureId id = {});
  virtual ~Texture() = default;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  int width() const { return width_; }
  int height() const { return height_; }
  // The device texture; null before upload. Set by whoever uploads it (asset layer, context).
  TextureId id() const { return id_; }
  void SetId(TextureId id) { id_ = id; }
  virtual bool isRenderTexture() const { return false; }

 private:
  std::string name_;
  int width_;
  int height_;
  TextureId id_;
};

class RenderTexture : public Texture {
 public:
  RenderTexture(int width, int height, std::string name = "RenderTexture");
  bool isRenderTexture() const override { return true; }
};

}  // namespace eng
