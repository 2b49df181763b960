// The render device: the small interface a rendering backend implements (OpenGL on the
// desktop, the null device in headless runs and tests). It hands out typed ids for meshes and
// textures and draws one frame from a plain draw list; it knows nothing of scene objects,
// components or materials, so backends depend on this header only.
// Ids are never reused by a device while it lives; 0 is the null id.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/servers/ui_draw.h"

namespace eng {

struct MeshId {
  uint32_t value = 0;
  bool IsNull() const { return value == 0; }
  friend bool operator==(MeshId, MeshId) = default;
};

struct TextureId {
  uint32_t value = 0;
  bool IsNull() const { return value == 0; }
  friend bool operator==(TextureId, TextureId) = default;
};

// Vertex streams of one mesh; normals and uvs are empty or as long as vertices. Triangles are
// clockwise seen from the front (left-handed world). Only read during CreateMesh.
struct MeshUpload {
  std::span<const glm::vec3> vertices;
  std::span<const glm::vec3> normals;
  std::span<const glm::vec2> uvs;
  std::span<const uint32_t> indices;
};

// A material as one frame uses it: the shader by name and every property by value.
struct DrawMaterial {
  std::string shader;
  int render_queue = 2000;
  std::vector<std::pair<std::string, float>> floats;
  // "_Color" among them, and "<texture>_ST" (scale x, y, offset x, y) for textures with tiling.
  std::vector<std::pair<std::string, glm::vec4>> colors;
  std::vector<std::pair<std::string, TextureId>> textures;  // "_MainTex" among them
};

struct DrawItem {
  MeshId mesh;
  glm::mat4 model{1.0F};
  uint32_t material = 0;     // index into FrameDrawList::materials
  uint32_t index_start = 0;  // range of the mesh's indices to draw
  uint32_t index_count = 0;
  int lightmap_index = -1;  // into FrameDrawList::lightmaps; -1 = none
  glm::vec4 lightmap_scale_offset{1.0F, 1.0F, 0.0F, 0.0F};
  bool skinned = false;
  int static_batch = -1;  // group of a static batch, -1 = none
  int layer = 0;          // the renderer's object layer (projectors skip ignored ones)
};

// A projector over what a camera drew: opaque surfaces inside its frustum that face it are
// darkened where its texture has coverage (alpha), towards its colour by the colour's alpha.
struct DrawProjection {
  glm::mat4 view_projection{1.0F};        // world to the projector's clip space
  glm::vec3 direction{0.0F, 0.0F, 1.0F};  // where it casts, world space
  TextureId texture;                      // coverage in alpha; null: nothing is projected
  glm::vec4 color{0.0F, 0.0F, 0.0F, 0.5F};
  uint32_t ignore_layers = 0;  // bit per layer it does not reach
};

struct FogParams {
  bool enabled = false;
  int mode = 3;  // 1 linear, 2 exponential, 3 exponential squared
  glm::vec4 color{0.5F, 0.5F, 0.5F, 1.0F};
  float start = 0.0F;
  float end = 300.0F;
  float density = 0.01F;
};

// A camera-facing square of a particle burst (world position, side in metres).
struct DrawParticle {
  glm::vec3 position{0.0F};
  float size = 0.1F;
  glm::vec4 color{1.0F};
};

// A trail's ribbon, oldest point first; widths and colours per point, facing the camera.
struct DrawTrail {
  std::vector<glm::vec3> points;
  std::vector<float> widths;
  std::vector<glm::vec4> colors;
};

// One camera's pass, items already in drawing order.
struct CameraPass {
  glm::mat4 view{1.0F};
  glm::mat4 projection{1.0F};
  glm::vec4 viewport{0.0F};  // pixels x, y (bottom-left), width, height; may pass the target's edges
  TextureId target;          // null: the screen
  int target_width = 0;
  int target_height = 0;
  bool clear_color = true;  // false: keep the colour below (depth-only or no clear)
  bool clear_depth = true;
  glm::vec4 background{0.0F, 0.0F, 0.0F, 1.0F};
  std::vector<DrawItem> items;
  // Materials (indices into FrameDrawList::materials) drawn over the whole viewport after the
  // items, in order: image effects such as the camera fade ("Custom/CameraFade", "_AMount").
  std::vector<uint32_t> image_effects;
  // Effects drawn after the items, blended, tested against the scene's depth.
  std::vector<DrawParticle> particles;
  std::vector<DrawTrail> trails;
  // Drawn over the opaque items, before the transparent ones.
  std::vector<DrawProjection> projections;
};

// The scene's one directional key light; direction is where the light travels (world space).
struct KeyLight {
  glm::vec3 direction{-0.45F, -0.8F, 0.4F};
  glm::vec4 color{1.0F, 0.93F, 0.8F, 1.0F};  // warm
  float intensity = 0.85F;
};

struct FrameDrawList {
  int screen_width = 0;
  int screen_height = 0;
  glm::vec4 ambient{0.2F, 0.2F, 0.2F, 1.0F};
  KeyLight key_light;
  FogParams fog;
  std::vector<TextureId> lightmaps;
  std::vector<DrawMaterial> materials;
  std::vector<CameraPass> passes;  // in camera depth order
};

class RenderDevice {
 public:
  virtual ~RenderDevice() = default;

  virtual MeshId CreateMesh(const MeshUpload& mesh) = 0;
  virtual void DestroyMesh(MeshId id) = 0;
  // rgba: width * height * 4 bytes, rows from the top; empty for a render target.
  virtual TextureId CreateTexture(int width, int height, std::span<const uint8_t> rgba) = 0;
  virtual void DestroyTexture(TextureId id) = 0;
  // Draws one frame; the list is only read during the call.
  virtual void Draw(const FrameDrawList& frame) = 0;
  // Draws the UI over the frame drawn last; the list is only read during the call. Devices
  // that show nothing ignore it.
  virtual void DrawUi(const UiDrawList& /*ui*/) {}
};

}  // namespace eng
