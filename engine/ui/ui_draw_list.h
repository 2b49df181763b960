// Walks a UI tree into the backend-free draw list (engine/servers/ui_draw.h): graphs, images,
// movie-clip frames, loader content and text lines, back to front, with the alpha of every
// ancestor multiplied in and the clip rectangles of clipping components and scroll panes.
// Atlas and loader textures reach the device through a resolver; UiTextureUploader is the
// usual one (decodes the encoded image bytes once and uploads them).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/servers/render_device.h"
#include "engine/ui/texture.h"

namespace eng::ui {

class UIObject;

// What a texture became on the device; a null id leaves the quads that use it out.
struct UiResolvedTexture {
  TextureId id;
  int width = 0;
  int height = 0;
};
using UiTextureResolver = std::function<UiResolvedTexture(const TexturePtr&)>;

// The list for everything shown under top (normally the root), sized to the screen given.
// Invisible objects (own flag, display gear, group) are left out with their subtree.
UiDrawList BuildUiDrawList(const UIObject& top, int screen_width, int screen_height,
                           const UiTextureResolver& resolve);

// Uploads toolkit textures to one device on first use and frees each device copy once the
// toolkit lets go of the texture (at the next Resolve or ReleaseUnused) or with the uploader.
// The device must outlive the uploader.
class UiTextureUploader {
 public:
  explicit UiTextureUploader(RenderDevice& device) : device_(&device) {}
  UiTextureUploader(const UiTextureUploader&) = delete;
  UiTextureUploader& operator=(const UiTextureUploader&) = delete;
  ~UiTextureUploader();

  // A texture whose bytes are not an image is reported once (naming its file) and stays null.
  UiResolvedTexture Resolve(const TexturePtr& texture);
  void ReleaseUnused();
  size_t liveCount() const { return entries_.size(); }
  UiTextureResolver AsResolver() {
    return [this](const TexturePtr& t) { return Resolve(t); };
  }

 private:
  struct Entry {
    std::weak_ptr<Texture> texture;
    UiResolvedTexture resolved;
  };
  RenderDevice* device_;
  std::unordered_map<const Texture*, Entry> entries_;
};

}  // namespace eng::ui
