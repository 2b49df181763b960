// The headless render device: hands out ids, checks what it is given as a real backend would
// (index ranges, stream lengths, known ids), and keeps the last frame's draw list instead of
// drawing it, so tests and headless runs can see what would be drawn.
#pragma once

#include <cstdint>
#include <unordered_set>

#include "engine/servers/render_device.h"

namespace eng {

class NullRenderDevice : public RenderDevice {
 public:
  // A mesh whose indices or streams do not fit is refused (null id) with an error log.
  MeshId CreateMesh(const MeshUpload& mesh) override;
  void DestroyMesh(MeshId id) override;
  // A size below 1 or a pixel buffer of the wrong length is refused (null id) with an error log.
  TextureId CreateTexture(int width, int height, std::span<const uint8_t> rgba) override;
  void DestroyTexture(TextureId id) override;
  void Draw(const FrameDrawList& frame) override;

  size_t liveMeshCount() const { return meshes_.size(); }
  size_t liveTextureCount() const { return textures_.size(); }
  bool IsLive(MeshId id) const { return meshes_.contains(id.value); }
  bool IsLive(TextureId id) const { return textures_.contains(id.value); }
  uint64_t framesDrawn() const { return frames_; }
  // Textures made from pixels (images) since the device was made; render targets not counted.
  uint64_t imageUploads() const { return image_uploads_; }
  const FrameDrawList& lastFrame() const { return last_frame_; }

 private:
  uint32_t next_mesh_ = 0;
  uint32_t next_texture_ = 0;
  std::unordered_set<uint32_t> meshes_;
  std::unordered_set<uint32_t> textures_;
  uint64_t frames_ = 0;
  uint64_t image_uploads_ = 0;
  FrameDrawList last_frame_;
};

}  // namespace eng
