// The GL device: resources by id, camera passes in order, the scene material's uniforms from
// the draw material's properties, image effects, and the UI pass.
#include "engine/drivers/gl3/gl_render_device.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <epoxy/gl.h>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/matrix.hpp>

#include "engine/drivers/gl3/gl_program.h"
#include "engine/drivers/gl3/gl_shaders.h"
#include "engine/drivers/gl3/gl_ui_renderer.h"
#include "engine/log/log.h"

namespace eng {

namespace {

// Effect geometry vertices: position, colour, place in the shape.
constexpr int kEffectVertexFloats = 9;

constexpr int kTransparentFrom = 2500;  // queues above blend and keep the depth buffer as it is
// Serves both as the fade program's name in errors and as the material shader name that DrawEffect
// looks for.
constexpr const char* kFadeShader = "Custom/CameraFade";

// Null means the material does not set the property, which lets the caller tell an absent value
// from 0. The first entry of that name wins, and the pointer is good only while the material's
// list is unchanged.
const float* FindFloat(const DrawMaterial& m, std::string_view name) {
  for (const auto& [key, value] : m.floats) {
    if (key == name) { return &value; }
  }
  return nullptr;
}

const glm::vec4* FindColor(const DrawMaterial& m, std::string_view name) {
  for (const auto& [key, value] : m.colors) {
    if (key == name) { return &value; }
  }
  return nullptr;
}

// An absent texture gives a null id, which BindSceneTexture answers with the white texture.
TextureId FindTexture(const DrawMaterial& m, std::string_view name) {
  for (const auto& [key, value] : m.textures) {
    if (key == name) { return value; }
  }
  return {};
}

// Unlit by name: UI, particle and unlit shaders keep their colour as it is.
bool IsLit(const std::string& shader) {
  // "Unlit" counts anywhere in the name, while rfind with position 0 tests only the start:
  // "Particles/Glow" is unlit, "Custom/Particles" is lit.
  return shader.find("Unlit") == std::string::npos && shader.rfind("Particles", 0) != 0 &&
         shader.rfind("UI", 0) != 0;
}

// A scene variant's feature bits; the fog mode (0 none, 1..3) is counted in kSceneFogUnit.
constexpr unsigned kSceneLit = 1U;
// The flags and the fog mode add up to an index into scene_variants_: lit, textured and fog mode 2
// make 1 + 2 + 32 = 35.
constexpr unsigned kSceneTextured = 2U;
constexpr unsigned kSceneWorldTiled = 4U;
constexpr unsigned kSceneLightmap = 8U;
constexpr unsigned kSceneFogUnit = 16U;

// The #define block in front of the scene stages for one feature set.
std::string SceneDefines(unsigned features) {
  // GLSL requires the version line before everything else, so the defines and then the stage
  // source follow it.
  std::string d = "#version 330 core\n";
  d += (features & kSceneLit) != 0U ? "#define LIT 1\n" : "#define LIT 0\n";
  d += (features & kSceneTextured) != 0U ? "#define TEXTURED 1\n" : "#define TEXTURED 0\n";
  d += (features & kSceneWorldTiled) != 0U ? "#define WORLD_TILED 1\n" : "#define WORLD_TILED 0\n";
  d += (features & kSceneLightmap) != 0U ? "#define LIGHTMAP 1\n" : "#define LIGHTMAP 0\n";
  // The division drops the four flag bits and leaves the fog mode: 35 / 16 = 2.
  d += "#define FOG_MODE " + std::to_string(features / kSceneFogUnit) + "\n";
  return d;
}

// Leaves the new buffer bound, which callers rely on: glVertexAttribPointer takes the bound array
// buffer, and an index buffer is recorded in the vertex array bound at that moment.
GLuint MakeBuffer(GLenum target, const void* data, size_t bytes) {
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  glBindBuffer(target, buffer);
  glBufferData(target, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
  return buffer;
}

}  // namespace

GlRenderDevice::GlRenderDevice()
    : fade_(std::make_unique<GlProgram>(gl_shaders::kEffectVertex, gl_shaders::kFadeFragment, kFadeShader)),
      effect_geometry_(std::make_unique<GlProgram>(
          gl_shaders::kEffectGeometryVertex, gl_shaders::kEffectGeometryFragment, "particles and trails")),
      projector_(std::make_unique<GlProgram>(
          (std::string("#version 330 core\n") + gl_shaders::kSceneVertex).c_str(),
          (std::string("#version 330 core\n") + gl_shaders::kProjectorFragment).c_str(), "projector")),
      ui_(std::make_unique<GlUiRenderer>()) {
  // The plainest and the fullest scene variants now, so a driver that cannot build the scene
  // program fails here; the others are compiled when a material first needs them.
  for (const unsigned features : {0U, kSceneVariants - 1U}) { BuildSceneVariant(features); }
  glGenVertexArrays(1, &effect_vao_);
  glGenBuffers(1, &effect_vbo_);
  glBindVertexArray(effect_vao_);
  glBindBuffer(GL_ARRAY_BUFFER, effect_vbo_);
  // A vertex is 9 floats, 36 bytes: position at 0 to 2, colour at 3 to 6, place in the shape at 7
  // and 8. DrawParticlesAndTrails has to append its values in this order.
  constexpr GLsizei kEffectStride = kEffectVertexFloats * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kEffectStride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, kEffectStride,
                        reinterpret_cast<const void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, kEffectStride,
                        reinterpret_cast<const void*>(7 * sizeof(float)));
  glBindVertexArray(0);
  // One opaque white texel, bound by BindSceneTexture when an item has no usable texture and also
  // handed to the UI renderer.
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  const uint8_t white[4] = {255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // The core profile refuses to draw without a vertex array bound, even when no attributes are
  // read, as in DrawEffect.
  glGenVertexArrays(1, &empty_vao_);
  // Image textures keep linear, clamped parameters of their own (the UI samples them so);
  // the scene samples them through these: linear within the nearest mip level. Blending two
  // levels as well doubles the texel work of every textured fragment on a software
  // rasteriser for a change of a few levels of 255 at the level seams.
  for (auto [sampler, wrap] :
       {std::pair{&repeat_sampler_, GL_REPEAT}, std::pair{&clamp_sampler_, GL_CLAMP_TO_EDGE}}) {
    // A sampler bound to a unit overrides the texture's own filter and wrap settings. The main
    // texture uses the repeating one and the light map the clamped one.
    glGenSamplers(1, sampler);
    glSamplerParameteri(*sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glSamplerParameteri(*sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(*sampler, GL_TEXTURE_WRAP_S, wrap);
    glSamplerParameteri(*sampler, GL_TEXTURE_WRAP_T, wrap);
  }
}

GlRenderDevice::~GlRenderDevice() {
  // The context that made these objects must be current here. GL skips names that are 0, so a
  // buffer slot left at 0 does no harm in the call below.
  for (auto& [id, mesh] : meshes_) {
    glDeleteBuffers(4, mesh.buffers);
    glDeleteVertexArrays(1, &mesh.vao);
  }
  for (auto& [id, tex] : textures_) {
    if (tex.framebuffer != 0) { glDeleteFramebuffers(1, &tex.framebuffer); }
    if (tex.depth != 0) { glDeleteRenderbuffers(1, &tex.depth); }
    glDeleteTextures(1, &tex.texture);
  }
  glDeleteBuffers(1, &effect_vbo_);
  glDeleteVertexArrays(1, &effect_vao_);
  glDeleteVertexArrays(1, &empty_vao_);
  glDeleteTextures(1, &white_);
  glDeleteSamplers(1, &repeat_sampler_);
  glDeleteSamplers(1, &clamp_sampler_);
}

void GlRenderDevice::WarnOnce(const std::string& text) {
  // The whole text is the key, so the same fault on another texture id or with another error
  // number is still reported once.
  if (warned_.insert(text).second) { log::Warning(text); }
}

// [SECTION] resources

MeshId GlRenderDevice::CreateMesh(const MeshUpload& mesh) {
  // All the checks run before any GL object is made, so a refused mesh leaves nothing to free. The
  // caller gets a null id and the reason is logged.
  const size_t n = mesh.vertices.size();
  if ((!mesh.normals.empty() && mesh.normals.size() != n) || (!mesh.uvs.empty() && mesh.uvs.size() != n)) {
    log::Error("GlRenderDevice.CreateMesh: " + std::to_string(n) + " vertices but " +
               std::to_string(mesh.normals.size()) + " normals and " + std::to_string(mesh.uvs.size()) +
               " uvs; mesh refused");
    return {};
  }
  if (mesh.indices.size() % 3 != 0) {
    log::Error("GlRenderDevice.CreateMesh: " + std::to_string(mesh.indices.size()) +
               " indices is not a whole number of triangles; mesh refused");
    return {};
  }
  for (size_t i = 0; i < mesh.indices.size(); ++i) {
    // With 4 vertices the valid indices are 0 to 3. GL does not check this itself, and a larger
    // index would read outside the vertex buffers.
    if (mesh.indices[i] >= n) {
      log::Error("GlRenderDevice.CreateMesh: index " + std::to_string(i) + " is " +
                 std::to_string(mesh.indices[i]) + ", past the last of " + std::to_string(n) +
                 " vertices; mesh refused");
      return {};
    }
  }
  GlMesh gm;
  glGenVertexArrays(1, &gm.vao);
  // Bound before the buffers are set up, because the vertex array records each attribute's layout
  // and the index buffer.
  glBindVertexArray(gm.vao);
  gm.buffers[0] = MakeBuffer(GL_ARRAY_BUFFER, mesh.vertices.data(), mesh.vertices.size_bytes());
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
  if (!mesh.normals.empty()) {
    gm.buffers[1] = MakeBuffer(GL_ARRAY_BUFFER, mesh.normals.data(), mesh.normals.size_bytes());
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
  }
  if (!mesh.uvs.empty()) {
    gm.buffers[2] = MakeBuffer(GL_ARRAY_BUFFER, mesh.uvs.data(), mesh.uvs.size_bytes());
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    gm.has_uv = true;
  } else {
    // With the attribute array off, the shader reads this constant for each vertex. The constant
    // is context state and is not stored in the vertex array.
    glVertexAttrib2f(2, 0.0F, 0.0F);
  }
  gm.buffers[3] = MakeBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indices.data(), mesh.indices.size_bytes());
  gm.index_count = static_cast<uint32_t>(mesh.indices.size());
  // A sphere around the vertices (the box's centre, the farthest vertex from it): whether an
  // item lies wholly inside the fog-free distance.
  if (n > 0) {
    glm::vec3 lo = mesh.vertices[0];
    glm::vec3 hi = mesh.vertices[0];
    for (const glm::vec3& p : mesh.vertices) {
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
    // Vertices from x = 0 to x = 4 put the centre at 2. The sphere need not be the smallest
    // possible, but it contains each vertex, and WithinDistance relies on that.
    gm.centre = (lo + hi) * 0.5F;
    for (const glm::vec3& p : mesh.vertices) { gm.radius = std::max(gm.radius, glm::length(p - gm.centre)); }
  }
  // Unbound before anything else binds an index buffer, which would otherwise replace this mesh's
  // own.
  glBindVertexArray(0);
  // The counter only goes up, so the id of a destroyed mesh is not given to a later one.
  const MeshId id{++next_mesh_};
  meshes_.emplace(id.value, gm);
  return id;
}

void GlRenderDevice::DestroyMesh(MeshId id) {
  auto it = meshes_.find(id.value);
  if (it == meshes_.end()) {
    log::Error("GlRenderDevice.DestroyMesh: mesh " + std::to_string(id.value) + " is not live");
    return;
  }
  // Deleting the vertex array does not delete the buffers it refers to, so both are released.
  glDeleteBuffers(4, it->second.buffers);
  glDeleteVertexArrays(1, &it->second.vao);
  meshes_.erase(it);
}

TextureId GlRenderDevice::CreateTexture(int width, int height, std::span<const uint8_t> rgba) {
  // Pixels make an image with a mip chain; an empty span makes a render target with a framebuffer.
  // Bad sizes and byte counts are refused before any GL object exists.
  GLint max_size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
  if (width < 1 || height < 1 || width > max_size || height > max_size) {
    log::Error("GlRenderDevice.CreateTexture: size " + std::to_string(width) + " x " +
               std::to_string(height) + " is outside 1.." + std::to_string(max_size) + "; texture refused");
    return {};
  }
  const size_t expected = static_cast<size_t>(width) * static_cast<size_t>(height) * 4U;
  if (!rgba.empty() && rgba.size() != expected) {
    log::Error("GlRenderDevice.CreateTexture: " + std::to_string(rgba.size()) + " bytes for " +
               std::to_string(width) + " x " + std::to_string(height) + " RGBA (" + std::to_string(expected) +
               " expected); texture refused");
    return {};
  }
  GlTextureEntry entry;
  entry.width = width;
  entry.height = height;
  // Remembered for BindSceneTexture: only images have the mip levels that the scene samplers read.
  entry.image = !rgba.empty();
  glGenTextures(1, &entry.texture);
  glBindTexture(GL_TEXTURE_2D, entry.texture);
  if (rgba.empty()) {
    GlUploadRgba(width, height, rgba);
  } else {
    GlUploadRgbaMipChain(width, height, rgba);  // for the scene's trilinear samplers
  }
  // A filter without mip levels keeps a render target usable, since it has level 0 only. GL's
  // default minifying filter expects a full chain.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  if (rgba.empty()) {
    // A render target: colour in the texture, depth in a renderbuffer.
    glGenRenderbuffers(1, &entry.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, entry.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glGenFramebuffers(1, &entry.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, entry.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, entry.texture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, entry.depth);
    // The status is that of the bound framebuffer, so it is read before the default one is bound
    // again.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
      log::Error("GlRenderDevice.CreateTexture: a " + std::to_string(width) + " x " + std::to_string(height) +
                 " render target is incomplete (status " + std::to_string(status) + "); texture refused");
      // None of the three objects has been stored in textures_ yet, so nothing else would free
      // them.
      glDeleteFramebuffers(1, &entry.framebuffer);
      glDeleteRenderbuffers(1, &entry.depth);
      glDeleteTextures(1, &entry.texture);
      return {};
    }
  }
  const TextureId id{++next_texture_};
  textures_.emplace(id.value, entry);
  return id;
}

void GlRenderDevice::DestroyTexture(TextureId id) {
  auto it = textures_.find(id.value);
  if (it == textures_.end()) {
    log::Error("GlRenderDevice.DestroyTexture: texture " + std::to_string(id.value) + " is not live");
    return;
  }
  // Only render targets have a framebuffer and a depth buffer; for images both names are 0.
  if (it->second.framebuffer != 0) { glDeleteFramebuffers(1, &it->second.framebuffer); }
  if (it->second.depth != 0) { glDeleteRenderbuffers(1, &it->second.depth); }
  glDeleteTextures(1, &it->second.texture);
  textures_.erase(it);
}

// True when the mesh's bounding sphere, placed by the model matrix, lies wholly within
// distance of point.
bool GlRenderDevice::WithinDistance(const GlMesh& mesh, const glm::mat4& model, const glm::vec3& point,
                                    float distance) {
  const glm::vec3 centre(model * glm::vec4(mesh.centre, 1.0F));
  // The longest axis sets the scale, so uneven scaling does not shrink the sphere too far: axes of
  // 1, 3 and 2 turn a radius of 2 into 6.
  const float scale = std::max(
      {glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])), glm::length(glm::vec3(model[2]))});
  const float reach = glm::length(centre - point) + mesh.radius * scale;
  // A NaN or infinite transform counts as not within the distance, so the item keeps its fog.
  return std::isfinite(reach) && reach < distance;
}

// Returns whether a live texture was bound, which decides the variant's feature bits. Otherwise
// the unit gets the white texture and no sampler, so nothing from the last item stays bound. The
// unit is left active when it returns.
bool GlRenderDevice::BindSceneTexture(unsigned unit, TextureId id, bool usable, unsigned sampler) {
  glActiveTexture(GL_TEXTURE0 + unit);
  auto it = usable && !id.IsNull() ? textures_.find(id.value) : textures_.end();
  if (it == textures_.end()) {
    glBindSampler(unit, 0);
    glBindTexture(GL_TEXTURE_2D, white_);
    return false;
  }
  const GlTextureEntry& entry = it->second;
  glBindTexture(GL_TEXTURE_2D, entry.texture);
  // A render target has no mip chain and is sampled with its own linear clamp.
  glBindSampler(unit, entry.image ? sampler : 0);
  return true;
}

GlRenderDevice::SceneVariant* GlRenderDevice::SceneProgram(unsigned features) {
  // The remainder keeps any feature value inside the array of variants.
  SceneVariant& v = scene_variants_[features % kSceneVariants];
  if (v.program) { return &v; }
  if (v.failed) { return nullptr; }
  try {
    BuildSceneVariant(features % kSceneVariants);
  } catch (const std::exception& e) {
    // Remembered so that a variant the driver rejects is not compiled again for each item in each
    // frame.
    v.failed = true;
    WarnOnce(std::string("GlRenderDevice: ") + e.what() + "; items of that material are not drawn");
    return nullptr;
  }
  return &v;
}

void GlRenderDevice::BuildSceneVariant(unsigned features) {
  // If GlProgram throws, v.program is still empty and the exception goes to the caller:
  // SceneProgram marks the variant as failed, while the constructor lets it end the device's
  // creation.
  SceneVariant& v = scene_variants_[features];
  const std::string defines = SceneDefines(features);
  // The name is the define block without its version line and with line ends turned into spaces,
  // so an error message shows which features were asked for.
  std::string name = "scene (" + defines.substr(defines.find('\n') + 1) + ")";
  std::replace(name.begin(), name.end(), '\n', ' ');
  v.program = std::make_unique<GlProgram>((defines + gl_shaders::kSceneVertex).c_str(),
                                          (defines + gl_shaders::kSceneFragment).c_str(), name);
  GlProgram& p = *v.program;
  // A variant whose defines remove a uniform gets -1 here, and GL ignores writes to -1.
  v.u_model = p.Uniform("u_model");
  v.u_view = p.Uniform("u_view");
  v.u_projection = p.Uniform("u_projection");
  v.u_color = p.Uniform("u_color");
  v.u_main_tex_st = p.Uniform("u_main_tex_st");
  v.u_world_tiling = p.Uniform("u_world_tiling");
  v.u_to_light = p.Uniform("u_to_light");
  v.u_light_color = p.Uniform("u_light_color");
  v.u_ambient = p.Uniform("u_ambient");
  v.u_lightmap_st = p.Uniform("u_lightmap_st");
  v.u_color_range = p.Uniform("u_color_range");
  v.u_hint_color = p.Uniform("u_hint_color");
  v.u_fog_color = p.Uniform("u_fog_color");
  v.u_fog_params = p.Uniform("u_fog_params");
  v.u_camera_pos = p.Uniform("u_camera_pos");
  p.Use();
  // Texture units are program state and never change, so they are set once. glUniform acts on the
  // program in use, hence the Use call just before.
  glUniform1i(p.Uniform("u_main_tex"), 0);
  glUniform1i(p.Uniform("u_lightmap"), 1);
}

unsigned GlRenderDevice::GlTexture(TextureId id) const {
  // An id that is not live gives 0; DrawProjections skips such a projector.
  auto it = textures_.find(id.value);
  return it == textures_.end() ? 0U : it->second.texture;
}

// [SECTION] the frame

ViewportRect GlRenderDevice::ScreenRect(const FrameDrawList& frame) const {
  // A rectangle set on the device wins; otherwise the frame's own size is used from the corner (0,
  // 0).
  if (!screen_rect_.IsEmpty()) { return screen_rect_; }
  return {0, 0, frame.screen_width, frame.screen_height};
}

void GlRenderDevice::Draw(const FrameDrawList& frame) {
  last_screen_width_ = frame.screen_width;
  last_screen_height_ = frame.screen_height;
  glDisable(GL_BLEND);
  // Passes run in list order, so a later one draws over an earlier one with the same target, and
  // can sample a target filled before it.
  for (size_t i = 0; i < frame.passes.size(); ++i) {
    if (!ClearOnlyUnseen(frame, i)) { DrawPass(frame, frame.passes[i]); }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  // Depth writes are switched back on because glClear leaves the depth buffer alone while they are
  // off.
  glDepthMask(GL_TRUE);
  CheckErrors("the frame");
}

namespace {

bool DrawsNothing(const CameraPass& pass) {
  // Projections are not counted: they only redraw the pass's items, so without items they draw
  // nothing.
  return pass.items.empty() && pass.particles.empty() && pass.trails.empty() && pass.image_effects.empty();
}

}  // namespace

// A pass that draws nothing and clears only depth (an effect camera with nothing on its
// layers) changes nothing anyone sees unless a later pass into the same target draws over
// that depth without clearing it first; otherwise its clear (a whole depth buffer written
// after the scene) is left out.
bool GlRenderDevice::ClearOnlyUnseen(const FrameDrawList& frame, size_t index) {
  const CameraPass& pass = frame.passes[index];
  if (!DrawsNothing(pass) || pass.clear_color) { return false; }
  for (size_t j = index + 1; j < frame.passes.size(); ++j) {
    const CameraPass& later = frame.passes[j];
    // Passes into other targets, and those that draw nothing, do not read this depth. The first
    // one that draws into the same target decides.
    if (!(later.target == pass.target) || DrawsNothing(later)) { continue; }
    return later.clear_depth;
  }
  return true;
}

// A driver error is a renderer fault: reported once per kind, never thrown into the frame.
void GlRenderDevice::CheckErrors(const char* where) {
  // GL can hold several error flags, and each call returns and resets one, so the loop runs until
  // none is left.
  for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
    WarnOnce("GlRenderDevice: GL error " + std::to_string(error) + " while drawing " + where);
  }
}

void GlRenderDevice::DrawPass(const FrameDrawList& frame, const CameraPass& pass) {
  // Where the pass lands: the target's framebuffer, or the game screen of the default one.
  ViewportRect area;
  // The pass runs in a fixed order: clear, opaque items, projections, transparent items, particles
  // and trails, then image effects. The item loop expects pass.items to be sorted by render queue.
  if (!pass.target.IsNull()) {
    auto it = textures_.find(pass.target.value);
    // A framebuffer of 0 marks an image texture, which cannot be drawn into.
    if (it == textures_.end() || it->second.framebuffer == 0) {
      WarnOnce("GlRenderDevice: a camera draws into texture " + std::to_string(pass.target.value) +
               ", which is not a live render target; the pass is skipped");
      return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, it->second.framebuffer);
    area = {0, 0, it->second.width, it->second.height};
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    area = ScreenRect(frame);
  }
  // A screen rectangle of another size than the frame's screen (a scaled window) scales the viewport.
  const float sx = pass.target.IsNull() && frame.screen_width > 0
                       ? static_cast<float>(area.width) / static_cast<float>(frame.screen_width)
                       : 1.0F;
  // A frame 600 high shown in an area 1200 high gives sy = 2, so a viewport height of 300 becomes
  // 600. Render targets keep 1, and a frame height of 0 avoids the division.
  const float sy = pass.target.IsNull() && frame.screen_height > 0
                       ? static_cast<float>(area.height) / static_cast<float>(frame.screen_height)
                       : 1.0F;
  // The viewport may reach past the edges (a shake); the scissor keeps the pass inside both.
  const int vx = area.x + static_cast<int>(std::lround(pass.viewport.x * sx));
  const int vy = area.y + static_cast<int>(std::lround(pass.viewport.y * sy));
  const int vw = static_cast<int>(std::lround(pass.viewport.z * sx));
  const int vh = static_cast<int>(std::lround(pass.viewport.w * sy));
  // The overlap of viewport and area: in an area 800 wide, a viewport at x = -10 with width 800 is
  // scissored to 0..790. The viewport itself stays at -10, so the picture is shifted and cut
  // rather than squeezed.
  const int x0 = std::max(vx, area.x);
  const int y0 = std::max(vy, area.y);
  const int x1 = std::min(vx + vw, area.x + area.width);
  const int y1 = std::min(vy + vh, area.y + area.height);
  // With no overlap the pass ends before its clear, so the target keeps what it had.
  if (vw <= 0 || vh <= 0 || x1 <= x0 || y1 <= y0) { return; }
  glViewport(vx, vy, vw, vh);
  glEnable(GL_SCISSOR_TEST);
  // Set before the clear, because glClear is limited by the scissor and not by the viewport. Other
  // cameras' parts of the target are left alone.
  glScissor(x0, y0, x1 - x0, y1 - y0);
  GLbitfield clear = 0;
  if (pass.clear_color) {
    glClearColor(pass.background.r, pass.background.g, pass.background.b, pass.background.a);
    clear |= GL_COLOR_BUFFER_BIT;
  }
  if (pass.clear_depth) {
    // Transparent items and particles turn depth writes off, and with them off this clear would
    // have no effect.
    glDepthMask(GL_TRUE);
    clear |= GL_DEPTH_BUFFER_BIT;
  }
  if (clear != 0) { glClear(clear); }

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);  // the engine's triangles are clockwise seen from the front
  // The pass's own uniforms reach each scene variant when it is first bound in the pass.
  ++pass_serial_;
  // 0 is kept for no fog: an enabled mode of 0 becomes 1, and 7 becomes 3.
  const int fog_mode = frame.fog.enabled ? std::clamp(frame.fog.mode, 1, 3) : 0;
  // Worked out once per pass rather than in every fragment.
  const float light_len = glm::length(frame.key_light.direction);
  // A light without a direction gives a zero vector; dividing by its length of 0 would give NaN.
  const glm::vec3 to_light = light_len > 0.0F ? -frame.key_light.direction / light_len : glm::vec3(0.0F);
  // The fourth column of the inverse view matrix is the camera's position in the world.
  const glm::vec3 camera_pos(glm::inverse(pass.view)[3]);
  const float fog_free = std::min(frame.fog.start, frame.fog.end);
  const SceneVariant* bound = nullptr;
  // Picks the program for a feature set and makes it current. Uniform values stay in a program, so
  // the pass's own are written only the first time the variant is used under this pass_serial_,
  // however often items switch between variants.
  const auto use_variant = [&](unsigned features) -> const SceneVariant* {
    SceneVariant* v = SceneProgram(features);
    if (v == nullptr) { return nullptr; }
    if (v != bound) {
      // Has to come before the uniforms below, which go to whichever program is in use.
      v->program->Use();
      bound = v;
    }
    if (v->pass != pass_serial_) {
      v->pass = pass_serial_;
      glUniformMatrix4fv(v->u_view, 1, GL_FALSE, glm::value_ptr(pass.view));
      glUniformMatrix4fv(v->u_projection, 1, GL_FALSE, glm::value_ptr(pass.projection));
      const glm::vec3 light = frame.key_light.color * frame.key_light.intensity;
      glUniform3fv(v->u_to_light, 1, glm::value_ptr(to_light));
      glUniform3f(v->u_light_color, light.x, light.y, light.z);
      glUniform3f(v->u_ambient, frame.ambient.r, frame.ambient.g, frame.ambient.b);
      glUniform3f(v->u_fog_color, frame.fog.color.r, frame.fog.color.g, frame.fog.color.b);
      glUniform3f(v->u_fog_params, frame.fog.start, frame.fog.end, frame.fog.density);
      glUniform3fv(v->u_camera_pos, 1, glm::value_ptr(camera_pos));
    }
    return v;
  };

  // A pass without projectors counts as already projected, so neither place that draws them does
  // anything.
  bool projected = pass.projections.empty();
  for (const DrawItem& item : pass.items) {
    auto mesh_it = meshes_.find(item.mesh.value);
    // An item whose mesh is gone, or whose material index is out of range, is skipped without a
    // message.
    if (mesh_it == meshes_.end() || item.material >= frame.materials.size()) { continue; }
    const GlMesh& mesh = mesh_it->second;
    const DrawMaterial& mat = frame.materials[item.material];
    const bool transparent = mat.render_queue > kTransparentFrom;
    if (transparent && !projected) {
      DrawProjections(frame, pass);  // items come in queue order: the opaque ones are all drawn
      projected = true;
      // DrawProjections has put its own program in use. Without this reset, use_variant could take
      // the scene variant for still bound, and the item's uniforms would go to the projector
      // program.
      bound = nullptr;
    }
    // World tiling needs no mesh uv; the light map always does.
    const float* tiling = FindFloat(mat, "_WorldTiling");
    // A missing, negative, zero or non-finite value turns world tiling off.
    const float world_tiling = tiling != nullptr && std::isfinite(*tiling) && *tiling > 0.0F ? *tiling : 0.0F;
    const bool textured = BindSceneTexture(0, FindTexture(mat, "_MainTex"),
                                           mesh.has_uv || world_tiling > 0.0F, repeat_sampler_);
    TextureId lightmap;
    // A negative index means no light map. The size check follows the sign check, since a negative
    // number cast to size_t would be huge.
    if (item.lightmap_index >= 0 && static_cast<size_t>(item.lightmap_index) < frame.lightmaps.size() &&
        mesh.has_uv) {
      lightmap = frame.lightmaps[static_cast<size_t>(item.lightmap_index)];
    }
    const bool use_lightmap = BindSceneTexture(1, lightmap, true, clamp_sampler_);
    // The light map call left unit 1 active.
    glActiveTexture(GL_TEXTURE0);
    // Linear fog leaves everything nearer than its start (or than its end, for a sharp wall
    // whose end lies before its start) as it is: an item wholly inside that distance takes the
    // variant without fog, the same picture for less work.
    const int item_fog =
        fog_mode == 1 && WithinDistance(mesh, item.model, camera_pos, fog_free) ? 0 : fog_mode;
    // Linear fog on a lit, textured item gives 16 + 1 + 2 = 19. The same item wholly inside the
    // fog-free distance gives 3.
    unsigned features = static_cast<unsigned>(item_fog) * kSceneFogUnit;
    if (IsLit(mat.shader)) { features |= kSceneLit; }
    if (textured) { features |= kSceneTextured; }
    // Tiling matters only with a live texture, so an untextured item does not ask for an extra
    // variant.
    if (textured && world_tiling > 0.0F) { features |= kSceneWorldTiled; }
    if (use_lightmap) { features |= kSceneLightmap; }
    const SceneVariant* v = use_variant(features);
    if (v == nullptr) { continue; }
    if (transparent) {
      glEnable(GL_BLEND);
      // Alpha has its own factors so that the target's coverage does not drop: alpha 0.5 over 1
      // stays 1, where the colour factors would give 0.75.
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      // Still tested against the opaque depth, but not written, so a transparent surface does not
      // hide what is drawn behind it later.
      glDepthMask(GL_FALSE);
    } else {
      glDisable(GL_BLEND);
      glDepthMask(GL_TRUE);
    }
    const glm::vec4* color = FindColor(mat, "_Color");
    const glm::vec4 c = color != nullptr ? *color : glm::vec4(1.0F);
    // Colour, hint and range are written for each item even when the material lacks them. The
    // program keeps its last values, so a skipped default would show the previous item's.
    glUniform4f(v->u_color, c.r, c.g, c.b, c.a);
    const glm::vec4* hint = FindColor(mat, "_HintColor");
    glUniform3f(v->u_hint_color, hint != nullptr ? hint->r : 0.0F, hint != nullptr ? hint->g : 0.0F,
                hint != nullptr ? hint->b : 0.0F);
    const float* range = FindFloat(mat, "_ColorRange");
    glUniform1f(v->u_color_range, range != nullptr ? *range : 0.0F);
    glUniformMatrix4fv(v->u_model, 1, GL_FALSE, glm::value_ptr(item.model));
    if ((features & kSceneWorldTiled) != 0U) { glUniform1f(v->u_world_tiling, world_tiling); }
    if ((features & kSceneTextured) != 0U) {
      const glm::vec4* st = FindColor(mat, "_MainTex_ST");
      const glm::vec4 main_st = st != nullptr ? *st : glm::vec4(1.0F, 1.0F, 0.0F, 0.0F);
      glUniform4fv(v->u_main_tex_st, 1, glm::value_ptr(main_st));
    }
    if (use_lightmap) { glUniform4fv(v->u_lightmap_st, 1, glm::value_ptr(item.lightmap_scale_offset)); }
    DrawIndices(mesh, item);
  }
  glBindVertexArray(0);
  glBindSampler(0, 0);  // the UI and effects sample with the textures' own parameters
  glBindSampler(1, 0);
  // Reached with projections still to do when the pass had no transparent item to trigger them.
  if (!projected) { DrawProjections(frame, pass); }
  // Particle squares are built counter-clockwise in the camera's right and up axes, the opposite
  // of the front face set above, and a ribbon may show either side, so culling would drop them.
  glDisable(GL_CULL_FACE);
  DrawParticlesAndTrails(pass);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  // Image effects cover the picture and must not be rejected by the scene's depth.
  glDisable(GL_DEPTH_TEST);

  for (const uint32_t effect : pass.image_effects) {
    // Effects run in list order, each working on the result of the one before, and still inside
    // the pass's scissor.
    if (effect < frame.materials.size()) { DrawEffect(frame, frame.materials[effect]); }
  }
  glDisable(GL_SCISSOR_TEST);
}

void GlRenderDevice::DrawIndices(const GlMesh& mesh, const DrawItem& item) {
  const uint32_t start = item.index_start;
  // Also keeps the subtraction below from wrapping round, as both numbers are unsigned.
  if (start >= mesh.index_count) { return; }
  uint32_t count = item.index_count == 0 ? mesh.index_count : item.index_count;
  // A count of 0 asks for the whole mesh, and the range is then cut to what exists and to whole
  // triangles: with 36 indices, start 31 and count 12 leave 5, so 3 are drawn.
  count = std::min(count, mesh.index_count - start);
  count -= count % 3;
  glBindVertexArray(mesh.vao);
  ++draw_calls_;
  // The last argument is a byte offset into the bound index buffer: start 30 is byte 120.
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                 reinterpret_cast<const void*>(static_cast<uintptr_t>(start) * sizeof(uint32_t)));
}

// Each projector redraws the opaque items it reaches with the projector program, multiplied
// into the colour already there; depths are equal to the first drawing's, so LEQUAL passes.
void GlRenderDevice::DrawProjections(const FrameDrawList& frame, const CameraPass& pass) {
  for (const DrawProjection& dp : pass.projections) {
    // A projector whose texture is no longer live is skipped before any state is changed.
    const unsigned tex = GlTexture(dp.texture);
    if (tex == 0) { continue; }
    projector_->Use();
    glUniformMatrix4fv(projector_->Uniform("u_view"), 1, GL_FALSE, glm::value_ptr(pass.view));
    glUniformMatrix4fv(projector_->Uniform("u_projection"), 1, GL_FALSE, glm::value_ptr(pass.projection));
    glUniformMatrix4fv(projector_->Uniform("u_proj_vp"), 1, GL_FALSE, glm::value_ptr(dp.view_projection));
    glUniform3fv(projector_->Uniform("u_proj_dir"), 1, glm::value_ptr(dp.direction));
    glUniform4fv(projector_->Uniform("u_color"), 1, glm::value_ptr(dp.color));
    glUniform1i(projector_->Uniform("u_tex"), 0);
    glActiveTexture(GL_TEXTURE0);
    // No sampler object here: the projector's texture is read with its own filter and clamp
    // settings.
    glBindSampler(0, 0);
    glBindTexture(GL_TEXTURE_2D, tex);
    glEnable(GL_BLEND);
    // The result is source times destination: 0.5 over 0.8 gives 0.4, and white leaves the colour
    // as it is.
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    glDepthMask(GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // A negative offset pulls the redraw slightly towards the camera, so small rounding
    // differences in depth do not make patches fail the test.
    glPolygonOffset(-1.0F, -1.0F);
    for (const DrawItem& item : pass.items) {
      // Bit n set means layer n is left out: a mask of 512 skips layer 9. Masking with 31 keeps
      // the shift within the 32 bits.
      if (((dp.ignore_layers >> (static_cast<unsigned>(item.layer) & 31U)) & 1U) != 0U) { continue; }
      // The same limit as in DrawPass, so exactly the items drawn as opaque can receive a
      // projection.
      if (item.material >= frame.materials.size() ||
          frame.materials[item.material].render_queue > kTransparentFrom) {
        continue;
      }
      auto mesh_it = meshes_.find(item.mesh.value);
      if (mesh_it == meshes_.end()) { continue; }
      glUniformMatrix4fv(projector_->Uniform("u_model"), 1, GL_FALSE, glm::value_ptr(item.model));
      DrawIndices(mesh_it->second, item);
    }
    // Offset and blending are reset for the next drawing. Depth writes stay off, and DrawPass sets
    // them again for each later item and after the particles.
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
  }
}

// Camera-facing geometry built on the CPU: squares for particles, a ribbon per trail whose
// sides turn to the camera at every point.
void GlRenderDevice::DrawParticlesAndTrails(const CameraPass& pass) {
  if (pass.particles.empty() && pass.trails.empty()) { return; }
  // The columns of the inverse view matrix are the camera's right and up axes and, in the fourth,
  // its position.
  const glm::mat4 to_world = glm::inverse(pass.view);
  const glm::vec3 right(to_world[0]);
  const glm::vec3 up(to_world[1]);
  const glm::vec3 eye(to_world[3]);
  // Each vertex also carries where it lies in its shape (-1..1 from the centre): particles
  // fade out towards their rim into soft discs, ribbons towards their two edges.
  std::vector<float> v;
  const auto vertex = [&v](const glm::vec3& p, const glm::vec4& c, glm::vec2 shape) {
    v.insert(v.end(), {p.x, p.y, p.z, c.r, c.g, c.b, c.a, shape.x, shape.y});
  };
  for (const DrawParticle& p : pass.particles) {
    // Half the size to each side of the position: a particle of size 2 reaches 1 unit each way.
    const glm::vec3 r = right * (p.size * 0.5F);
    const glm::vec3 u = up * (p.size * 0.5F);
    const glm::vec3 a = p.position - r - u, b = p.position + r - u, c = p.position + r + u,
                    d = p.position - r + u;
    const glm::vec2 sa{-1, -1}, sb{1, -1}, sc{1, 1}, sd{-1, 1};
    // Two triangles, a b c and a c d, sharing the diagonal from a to c.
    vertex(a, p.color, sa);
    vertex(b, p.color, sb);
    vertex(c, p.color, sc);
    vertex(a, p.color, sa);
    vertex(c, p.color, sc);
    vertex(d, p.color, sd);
  }
  for (const DrawTrail& t : pass.trails) {
    // The shortest of the three lists sets the number of usable points, so no index runs past one
    // of them.
    const size_t n = std::min({t.points.size(), t.widths.size(), t.colors.size()});
    std::vector<glm::vec3> side(n, glm::vec3(0.0F));
    for (size_t i = 0; i < n; ++i) {
      // The direction at a point runs from its previous to its next neighbour, which smooths
      // corners. The two ends use themselves in place of the neighbour they lack.
      const glm::vec3 along = t.points[std::min(i + 1, n - 1)] - t.points[i == 0 ? 0 : i - 1];
      glm::vec3 s = glm::cross(along, eye - t.points[i]);
      const float len = glm::length(s);
      // The cross product is at right angles to both the trail and the line to the eye. It
      // vanishes where points coincide or the trail runs straight at the camera; there the width
      // becomes 0 instead of dividing by almost nothing.
      side[i] = len > 1e-6F ? s / len * (t.widths[i] * 0.5F) : glm::vec3(0.0F);
    }
    // Written as i + 1 < n because n - 1 would wrap round for an empty trail. Four points give 3
    // pieces of 6 vertices; one point gives none.
    for (size_t i = 0; i + 1 < n; ++i) {
      const glm::vec3 a = t.points[i] - side[i], b = t.points[i] + side[i];
      const glm::vec3 c = t.points[i + 1] + side[i + 1], d = t.points[i + 1] - side[i + 1];
      const glm::vec2 minus{0, -1}, plus{0, 1};
      vertex(a, t.colors[i], minus);
      vertex(b, t.colors[i], plus);
      vertex(c, t.colors[i + 1], plus);
      vertex(a, t.colors[i], minus);
      vertex(c, t.colors[i + 1], plus);
      vertex(d, t.colors[i + 1], minus);
    }
  }
  // Trails of fewer than two points add no vertices, so there may be nothing to draw even when the
  // lists are not empty.
  if (v.empty()) { return; }
  effect_geometry_->Use();
  glUniformMatrix4fv(effect_geometry_->Uniform("u_view"), 1, GL_FALSE, glm::value_ptr(pass.view));
  glUniformMatrix4fv(effect_geometry_->Uniform("u_projection"), 1, GL_FALSE, glm::value_ptr(pass.projection));
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glBindVertexArray(effect_vao_);
  glBindBuffer(GL_ARRAY_BUFFER, effect_vbo_);
  // The buffer gets new storage for each pass, so the driver need not wait for an earlier draw
  // that still reads the old contents.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STREAM_DRAW);
  ++draw_calls_;
  // The count is in vertices: one square is 54 floats, 54 / 9 = 6. Particles and trails share a
  // single draw call, in the order they were added.
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.size() / kEffectVertexFloats));
  glBindVertexArray(0);
}

void GlRenderDevice::DrawEffect(const FrameDrawList& /*frame*/, const DrawMaterial& material) {
  // The fade is the one effect handled here. Other shader names are reported once and leave the
  // picture unchanged.
  if (material.shader != kFadeShader) {
    WarnOnce("GlRenderDevice: no image effect for shader \"" + material.shader + "\"; it is skipped");
    return;
  }
  // Property names are matched letter by letter, so the odd capitals belong to the key. Without
  // the property the amount is 0.
  const float* amount = FindFloat(material, "_AMount");
  fade_->Use();
  glUniform1f(fade_->Uniform("u_amount"), amount != nullptr ? *amount : 0.0F);
  glEnable(GL_BLEND);
  // The new colour is the old one times the shader's output: 0.25 over 0.8 gives 0.2. The output
  // itself is not added.
  glBlendFunc(GL_ZERO, GL_SRC_COLOR);  // multiplies the camera's image
  glBindVertexArray(empty_vao_);
  ++draw_calls_;
  // Four vertices with no vertex buffer behind them, so the vertex stage receives no attribute
  // data from here.
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glBindVertexArray(0);
  glDisable(GL_BLEND);
}

void GlRenderDevice::DrawUi(const UiDrawList& ui) {
  // The same choice as in ScreenRect, with the UI list's own size as the fallback.
  ViewportRect screen = screen_rect_;
  if (screen.IsEmpty()) { screen = {0, 0, ui.screen_width, ui.screen_height}; }
  // The UI list names textures by id, and the callback turns each into a GL name, or 0 when it is
  // not live.
  ui_->Draw(
      ui, screen, [this](uint32_t id) { return GlTexture(TextureId{id}); }, white_);
  // The UI renderer counts its own calls, so they are added to the total that the scene's draws
  // raise one by one.
  draw_calls_ += static_cast<uint64_t>(ui_->lastDrawCalls());
  CheckErrors("the UI");
}

}  // namespace eng
