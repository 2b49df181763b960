// The OpenGL 3.3 core render device: meshes as vertex arrays, textures (images with their mip
// chain, and render targets with a depth buffer), and the frame: every camera pass in order with its viewport
// and clears, the lit flat-shaded material with fog, light maps, hit flash and hint colour,
// blending for transparent queues, image effects over a pass (the camera fade), then the UI
// on top. Needs a current GL context (GlContext) for its whole life, from the thread that
// made it; everything it made is freed with it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/servers/display_server.h"
#include "engine/servers/render_device.h"

namespace eng {

class GlProgram;
class GlUiRenderer;

class GlRenderDevice final : public RenderDevice {
 public:
  // Compiles the programs; throws std::runtime_error naming the one that fails.
  GlRenderDevice();
  GlRenderDevice(const GlRenderDevice&) = delete;
  GlRenderDevice& operator=(const GlRenderDevice&) = delete;
  ~GlRenderDevice() override;

  // Refused with an error log (null id), as the null device does: streams of other lengths,
  // indices past the vertices, a count that is not whole triangles.
  MeshId CreateMesh(const MeshUpload& mesh) override;
  void DestroyMesh(MeshId id) override;
  // A size below 1, above the driver's limit, or pixels of the wrong length is refused.
  TextureId CreateTexture(int width, int height, std::span<const uint8_t> rgba) override;
  void DestroyTexture(TextureId id) override;
  void Draw(const FrameDrawList& frame) override;
  void DrawUi(const UiDrawList& ui) override;

  // Where the game screen sits in the default framebuffer (the letterboxed viewport); empty:
  // at (0, 0) with the frame's screen size.
  void SetScreenRect(const ViewportRect& rect) { screen_rect_ = rect; }

  size_t liveMeshCount() const { return meshes_.size(); }
  // Draw calls issued since the device was made (scene, effects, particles, UI); a frame's
  // count is the difference across it.
  uint64_t drawCallCount() const { return draw_calls_; }
  size_t liveTextureCount() const { return textures_.size(); }
  // The GL texture behind an id (0 when unknown); for tests that read render targets.
  unsigned GlTexture(TextureId id) const;

 private:
  struct GlMesh {
    unsigned vao = 0;
    unsigned buffers[4] = {0, 0, 0, 0};  // positions, normals, uvs, indices
    uint32_t index_count = 0;
    bool has_uv = false;
    glm::vec3 centre{0.0F};  // bounding sphere of the vertices
    float radius = 0.0F;
  };
  struct GlTextureEntry {
    unsigned texture = 0;
    unsigned framebuffer = 0;  // render targets only
    unsigned depth = 0;
    int width = 0;
    int height = 0;
    bool image = false;  // made from pixels, with its mip chain: sampled through the mipmapped samplers
  };
  // The scene program's variants: one per material feature set, compiled on first use (the
  // shader's #defines), each with its uniform locations and the pass its pass uniforms hold.
  static constexpr unsigned kSceneVariants = 64U;  // lit, textured, world-tiled, light-mapped x 4 fog modes
  struct SceneVariant {
    std::unique_ptr<GlProgram> program;
    bool failed = false;  // did not build: reported once, its items are left out
    uint64_t pass = 0;
    int u_model = -1, u_view = -1, u_projection = -1, u_color = -1, u_main_tex_st = -1, u_world_tiling = -1;
    int u_to_light = -1, u_light_color = -1, u_ambient = -1, u_lightmap_st = -1, u_color_range = -1;
    int u_hint_color = -1, u_fog_color = -1, u_fog_params = -1, u_camera_pos = -1;
  };
  // The variant for a feature set, built when first asked for; null when it does not build.
  SceneVariant* SceneProgram(unsigned features);
  // Compiles and links one variant; throws std::runtime_error with the driver's log.
  void BuildSceneVariant(unsigned features);
  // Binds a texture (or white) to a unit for the scene: images through the sampler, render
  // targets with their own parameters. True when the texture itself is bound.
  bool BindSceneTexture(unsigned unit, TextureId id, bool usable, unsigned sampler);
  static bool WithinDistance(const GlMesh& mesh, const glm::mat4& model, const glm::vec3& point,
                             float distance);
  ViewportRect ScreenRect(const FrameDrawList& frame) const;
  void DrawPass(const FrameDrawList& frame, const CameraPass& pass);
  // True when frame.passes[index] only clears depth and no later pass sees that depth.
  static bool ClearOnlyUnseen(const FrameDrawList& frame, size_t index);
  void DrawEffect(const FrameDrawList& frame, const DrawMaterial& material);
  void DrawParticlesAndTrails(const CameraPass& pass);
  // The pass's projectors over its opaque items (multiplied into what is drawn).
  void DrawProjections(const FrameDrawList& frame, const CameraPass& pass);
  // Draws the item's range of the mesh's indices (a static batch member's) or all of them.
  void DrawIndices(const GlMesh& mesh, const DrawItem& item);
  void WarnOnce(const std::string& text);
  void CheckErrors(const char* where);

  std::array<SceneVariant, kSceneVariants> scene_variants_;
  uint64_t pass_serial_ = 0;
  std::unique_ptr<GlProgram> fade_;
  std::unique_ptr<GlProgram> effect_geometry_;
  std::unique_ptr<GlProgram> projector_;
  unsigned effect_vao_ = 0;
  unsigned effect_vbo_ = 0;
  std::unique_ptr<GlUiRenderer> ui_;
  unsigned white_ = 0;           // 1 x 1 white: the texture of untextured materials
  unsigned repeat_sampler_ = 0;  // mipmapped, repeating: scene materials' images
  unsigned clamp_sampler_ = 0;   // mipmapped, clamped: light maps
  unsigned empty_vao_ = 0;       // full-screen passes draw from gl_VertexID
  uint32_t next_mesh_ = 0;
  uint32_t next_texture_ = 0;
  std::unordered_map<uint32_t, GlMesh> meshes_;
  std::unordered_map<uint32_t, GlTextureEntry> textures_;
  std::unordered_set<std::string> warned_;
  ViewportRect screen_rect_;
  int last_screen_width_ = 0;
  int last_screen_height_ = 0;
  uint64_t draw_calls_ = 0;
};

}  // namespace eng
