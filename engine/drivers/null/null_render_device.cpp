// The headless render device: ids and checks without a GPU; the last frame is kept for
// inspection. Errors are logged, never thrown, as a real driver would report them.
#include "engine/drivers/null/null_render_device.h"

#include <string>

#include "engine/log/log.h"

namespace eng {

// Checks each upload in full before touching any state, so a refused mesh or texture uses up no id
// and leaves the live sets as they were. Accepted ones take the next number from a counter per
// kind and enter that kind's live set, which the destroy calls erase from; an id missing from the
// set is logged and nothing else happens. Drawing only counts the frame and copies its list over
// the previous one.
MeshId NullRenderDevice::CreateMesh(const MeshUpload& mesh) {
  const size_t n = mesh.vertices.size();
  // An empty stream means the mesh has none and passes; a present one needs exactly one entry per
  // vertex.
  if ((!mesh.normals.empty() && mesh.normals.size() != n) || (!mesh.uvs.empty() && mesh.uvs.size() != n)) {
    log::Error("NullRenderDevice.CreateMesh: " + std::to_string(n) + " vertices but " +
               std::to_string(mesh.normals.size()) + " normals and " + std::to_string(mesh.uvs.size()) +
               " uvs; mesh refused");
    return {};
  }
  if (mesh.indices.size() % 3 != 0) {
    log::Error("NullRenderDevice.CreateMesh: " + std::to_string(mesh.indices.size()) +
               " indices is not a whole number of triangles; mesh refused");
    return {};
  }
  for (size_t i = 0; i < mesh.indices.size(); ++i) {
    // With 3 vertices the valid indices are 0 to 2, so 3 is refused.
    if (mesh.indices[i] >= n) {
      log::Error("NullRenderDevice.CreateMesh: index " + std::to_string(i) + " is " +
                 std::to_string(mesh.indices[i]) + ", past the last of " + std::to_string(n) +
                 " vertices; mesh refused");
      return {};
    }
  }
  const MeshId id{++next_mesh_};
  meshes_.insert(id.value);
  return id;
}

void NullRenderDevice::DestroyMesh(MeshId id) {
  if (meshes_.erase(id.value) == 0) {
    log::Error("NullRenderDevice.DestroyMesh: mesh " + std::to_string(id.value) + " is not live");
  }
}

TextureId NullRenderDevice::CreateTexture(int width, int height, std::span<const uint8_t> rgba) {
  if (width < 1 || height < 1) {
    log::Error("NullRenderDevice.CreateTexture: size " + std::to_string(width) + " x " +
               std::to_string(height) + " is not positive; texture refused");
    return {};
  }
  // Widened before multiplying: 30000 x 30000 x 4 is 3.6 billion bytes, too much for a 32-bit int.
  const size_t expected = static_cast<size_t>(width) * static_cast<size_t>(height) * 4U;
  if (!rgba.empty() && rgba.size() != expected) {
    log::Error("NullRenderDevice.CreateTexture: " + std::to_string(rgba.size()) + " bytes for " +
               std::to_string(width) + " x " + std::to_string(height) + " RGBA (" + std::to_string(expected) +
               " expected); texture refused");
    return {};
  }
  const TextureId id{++next_texture_};
  textures_.insert(id.value);
  // A texture without pixels is valid but is not counted as an image upload.
  if (!rgba.empty()) { ++image_uploads_; }
  return id;
}

void NullRenderDevice::DestroyTexture(TextureId id) {
  if (textures_.erase(id.value) == 0) {
    log::Error("NullRenderDevice.DestroyTexture: texture " + std::to_string(id.value) + " is not live");
  }
}

void NullRenderDevice::Draw(const FrameDrawList& frame) {
  ++frames_;
  last_frame_ = frame;
}

}  // namespace eng
