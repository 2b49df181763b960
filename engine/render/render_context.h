// The current engine's render state and its link to a render device: scene-wide settings,
// light maps, static-batch groups, and the per-frame draw list built from the enabled cameras
// and renderers. One per engine (an engine service, made on first use by Current()), gone with
// the engine after its world. Only app/ and test harnesses give it a device; without one
// nothing is drawn and everything else works the same.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/render/render_settings.h"
#include "engine/render/static_batching.h"
#include "engine/servers/render_device.h"

namespace eng {

class Camera;
class Engine;
class Renderer;

class RenderContext {
 public:
  RenderContext() = default;  // detached: never drawn by an engine
  // Bound to an engine: draws a frame at each of its render hooks while it has a device.
  explicit RenderContext(Engine& engine);
  RenderContext(const RenderContext&) = delete;
  RenderContext& operator=(const RenderContext&) = delete;
  ~RenderContext();  // frees what it made on the device

  // The current engine's context; a process-wide one (never drawn) when there is no engine.
  static RenderContext& Current();

  RenderSettings& settings() { return settings_; }
  LightmapSettings& lightmaps() { return lightmaps_; }
  std::vector<StaticBatchGroup>& staticBatches() { return batches_; }

  // Shares the device; what was made on the previous one is freed there first. With a device
  // the context draws a frame at every engine render hook.
  void SetDevice(std::shared_ptr<RenderDevice> device);
  RenderDevice* device() const { return device_.get(); }

  // The frame as it would be drawn now; meshes and render targets are made on the device as
  // needed (ids stay null without one). A mesh that does not hold together is left out with
  // one error log per change of it.
  FrameDrawList BuildFrame();
  // BuildFrame, then the device draws it; nothing without a device.
  void Render();

  size_t deviceMeshCount() const { return meshes_.size(); }
  // Textures (images and render targets) made on the device and not freed yet.
  size_t deviceTextureCount() const;

  // One texture per pixel buffer while anything holds it: every instance of a prefab, every
  // material naming the same loaded image, shares one texture and so one device upload.
  std::shared_ptr<Texture> SharedTexture(const std::string& name, int width, int height,
                                         std::shared_ptr<const PixelBuffer> pixels);

 private:
  struct MeshEntry {
    std::weak_ptr<const Mesh> mesh;
    MeshId id;
    uint64_t revision = 0;
  };
  // A texture this context made on the device (an image or a render target); a null id
  // records an upload the device refused, so it is not tried again every frame.
  struct TextureEntry {
    std::weak_ptr<Texture> texture;
    TextureId id;
  };
  MeshId ResolveMesh(const std::shared_ptr<const Mesh>& mesh);
  TextureId ResolveTexture(const std::shared_ptr<Texture>& texture);
  uint32_t MaterialIndex(FrameDrawList& frame, const Material& material);
  void ReleaseExpired();
  void ReleaseAll();

  Engine* engine_ = nullptr;
  uint64_t render_token_ = 0;
  RenderSettings settings_;
  LightmapSettings lightmaps_;
  std::vector<StaticBatchGroup> batches_;
  std::shared_ptr<RenderDevice> device_;
  std::unordered_map<uint64_t, MeshEntry> meshes_;             // by mesh uid
  std::unordered_map<const Texture*, TextureEntry> textures_;  // made on the device (or refused)
  std::unordered_map<const void*, std::weak_ptr<Texture>> shared_textures_;  // by pixel buffer
  std::unordered_map<uint64_t, uint64_t> refused_;                 // mesh uid -> revision already reported
  std::unordered_map<const Material*, uint32_t> frame_materials_;  // during BuildFrame
};

}  // namespace eng
