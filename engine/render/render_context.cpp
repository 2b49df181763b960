// The render context: per-engine render state, device resources made on demand and freed once
// their asset is gone, and the frame's draw list (cameras by depth, each with its visible
// renderers in drawing order).
#include "engine/render/render_context.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <glm/common.hpp>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/log/log.h"
#include "engine/render/camera.h"
#include "engine/render/particle_burst.h"
#include "engine/render/projector.h"
#include "engine/render/renderer.h"
#include "engine/render/trail_renderer.h"

namespace eng {

namespace {

constexpr int kTransparentFrom = 2500;  // queues above draw back to front

// The view depths an item sorts by: its bounds' centre for blended queues (back to front);
// for opaque ones the far end of its bounds, so a surface reaching into the distance (the
// ground under everything) draws after what stands on it and its hidden fragments fail the
// depth test instead of being shaded and then covered. Worked out once per renderer or batch
// group and camera, for all its materials (and runs).
struct SortDepths {
  float centre;
  float far;
  float For(int queue) const { return queue > kTransparentFrom ? centre : far; }
};

SortDepths SortDepthsOf(const glm::mat4& view, const Bounds& b) {
  SortDepths out{glm::vec3(view * glm::vec4(b.center, 1.0F)).z, -std::numeric_limits<float>::infinity()};
  for (int i = 0; i < 8; ++i) {
    const glm::vec3 corner =
        b.center + b.extents * glm::vec3((i & 1) != 0 ? 1.0F : -1.0F, (i & 2) != 0 ? 1.0F : -1.0F,
                                         (i & 4) != 0 ? 1.0F : -1.0F);
    out.far = std::max(out.far, glm::vec3(view * glm::vec4(corner, 1.0F)).z);
  }
  return out;
}

}  // namespace

RenderContext& RenderContext::Current() {
  Engine* engine = Engine::Current();
  if (engine == nullptr) {
    static RenderContext detached;
    return detached;
  }
  return engine->Service<RenderContext>();
}

RenderContext::RenderContext(Engine& engine) : engine_(&engine) {
  render_token_ = engine.onRender.Connect([this] { Render(); });
}

RenderSettings& RenderSettings::Current() { return RenderContext::Current().settings(); }
LightmapSettings& LightmapSettings::Current() { return RenderContext::Current().lightmaps(); }

float RenderSettings::FogFactor(float distance) const {
  if (!fog) { return 1.0F; }
  const float d = std::max(distance, 0.0F);
  switch (fogMode) {
    case FogMode::Linear:
      if (fogEndDistance <= fogStartDistance) { return d < fogEndDistance ? 1.0F : 0.0F; }
      return std::clamp((fogEndDistance - d) / (fogEndDistance - fogStartDistance), 0.0F, 1.0F);
    case FogMode::Exponential:
      return std::clamp(std::exp(-fogDensity * d), 0.0F, 1.0F);
    case FogMode::ExponentialSquared: {
      const float k = fogDensity * d;
      return std::clamp(std::exp(-k * k), 0.0F, 1.0F);
    }
  }
  return 1.0F;
}

// [SECTION] device resources

RenderContext::~RenderContext() {
  if (engine_ != nullptr) { engine_->onRender.Disconnect(render_token_); }
  ReleaseAll();
}

void RenderContext::SetDevice(std::shared_ptr<RenderDevice> device) {
  if (device == device_) { return; }
  ReleaseAll();
  device_ = std::move(device);
}

void RenderContext::ReleaseAll() {
  for (auto& [uid, entry] : meshes_) {
    if (device_ && !entry.id.IsNull()) { device_->DestroyMesh(entry.id); }
  }
  meshes_.clear();
  for (auto& [key, t] : textures_) {
    if (device_ && !t.id.IsNull()) { device_->DestroyTexture(t.id); }
    if (auto tex = t.texture.lock(); tex && tex->id() == t.id) { tex->SetId({}); }
  }
  textures_.clear();
}

void RenderContext::ReleaseExpired() {
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    if (it->second.mesh.expired()) {
      if (device_) { device_->DestroyMesh(it->second.id); }
      it = meshes_.erase(it);
    } else {
      ++it;
    }
  }
  std::erase_if(textures_, [this](const auto& item) {
    const TextureEntry& t = item.second;
    if (!t.texture.expired()) { return false; }
    if (device_ && !t.id.IsNull()) { device_->DestroyTexture(t.id); }
    return true;
  });
  std::erase_if(shared_textures_, [](const auto& item) { return item.second.expired(); });
}

size_t RenderContext::deviceTextureCount() const {
  return static_cast<size_t>(std::count_if(textures_.begin(), textures_.end(),
                                           [](const auto& item) { return !item.second.id.IsNull(); }));
}

std::shared_ptr<Texture> RenderContext::SharedTexture(const std::string& name, int width, int height,
                                                      std::shared_ptr<const PixelBuffer> pixels) {
  if (!pixels) { return nullptr; }
  // A live texture keeps its pixels alive, so a buffer's address names it until it expires.
  std::weak_ptr<Texture>& slot = shared_textures_[pixels.get()];
  if (auto live = slot.lock()) { return live; }
  auto texture = std::make_shared<Texture>(name, width, height, std::move(pixels));
  slot = texture;
  return texture;
}

MeshId RenderContext::ResolveMesh(const std::shared_ptr<const Mesh>& mesh) {
  if (!device_) { return {}; }
  auto it = meshes_.find(mesh->uid());
  if (it != meshes_.end() && it->second.revision == mesh->revision()) { return it->second.id; }
  if (it != meshes_.end()) {
    device_->DestroyMesh(it->second.id);
    meshes_.erase(it);
  }
  const MeshId id = device_->CreateMesh({mesh->vertices(), mesh->normals(), mesh->uv(), mesh->triangles()});
  if (id.IsNull()) { return {}; }
  meshes_[mesh->uid()] = {mesh, id, mesh->revision()};
  return id;
}

// Images and render targets alike: made on the device the first time a frame uses them,
// freed once the texture is gone (ReleaseExpired) or the device changes (ReleaseAll).
TextureId RenderContext::ResolveTexture(const std::shared_ptr<Texture>& texture) {
  if (!texture) { return {}; }
  if (!texture->id().IsNull() || !device_) { return texture->id(); }
  if (!texture->isRenderTexture() && !texture->hasPixels()) {
    return {};  // nothing to upload
  }
  if (auto it = textures_.find(texture.get()); it != textures_.end()) {
    if (it->second.texture.lock() == texture) {
      return it->second.id;  // refused before
    }
    // The address of a texture gone this frame: free what it had.
    if (device_ && !it->second.id.IsNull()) { device_->DestroyTexture(it->second.id); }
    textures_.erase(it);
  }
  TextureId id;
  if (texture->isRenderTexture()) {
    id = device_->CreateTexture(texture->width(), texture->height(), {});
  } else if (texture->pixels()->empty()) {
    // An empty buffer would ask the device for a render target.
    log::Error("Render: texture '" + texture->name() + "' has no pixels; drawn untextured");
  } else {
    id = device_->CreateTexture(texture->width(), texture->height(), *texture->pixels());
  }
  textures_[texture.get()] = {texture, id};
  if (!id.IsNull()) { texture->SetId(id); }
  return id;
}

uint32_t RenderContext::MaterialIndex(FrameDrawList& frame, const Material& material) {
  if (auto it = frame_materials_.find(&material); it != frame_materials_.end()) { return it->second; }
  DrawMaterial dm;
  dm.shader = material.shaderName();
  dm.render_queue = material.renderQueue();
  for (const auto& [name, value] : material.floats()) { dm.floats.emplace_back(name, value); }
  if (!material.HasColor(Material::kColor)) {
    dm.colors.emplace_back(std::string(Material::kColor), Color::White().ToVec4());
  }
  for (const auto& [name, value] : material.colors()) { dm.colors.emplace_back(name, value.ToVec4()); }
  for (const auto& [name, tex] : material.textures()) { dm.textures.emplace_back(name, ResolveTexture(tex)); }
  for (const auto& [name, st] : material.textureScaleOffsets()) { dm.colors.emplace_back(name + "_ST", st); }
  const auto index = static_cast<uint32_t>(frame.materials.size());
  frame.materials.push_back(std::move(dm));
  frame_materials_.emplace(&material, index);
  return index;
}

// [SECTION] the frame

FrameDrawList RenderContext::BuildFrame() {
  ReleaseExpired();
  FrameDrawList frame;
  Engine* engine = Engine::Current();
  if (engine == nullptr) { return frame; }
  frame.screen_width = engine->screen().width;
  frame.screen_height = engine->screen().height;
  frame.ambient = settings_.ambientLight.ToVec4();
  frame.fog = {settings_.fog,
               static_cast<int>(settings_.fogMode),
               settings_.fogColor.ToVec4(),
               settings_.fogStartDistance,
               settings_.fogEndDistance,
               settings_.fogDensity};
  for (const LightmapData& lm : lightmaps_.lightmaps) {
    frame.lightmaps.push_back(ResolveTexture(lm.lightmapColor));
  }

  // Renderers that can draw, with their mesh on the device.
  struct Drawable {
    Renderer* renderer;
    MeshId mesh;
    uint32_t index_count;
  };
  std::vector<Drawable> drawables;
  std::vector<const ParticleBurst*> bursts;
  std::vector<const TrailRenderer*> trails;
  std::vector<const Projector*> projectors;
  engine->world().ForEachComponent([&](Component* c) {
    if (auto* projector = dynamic_cast<Projector*>(c); projector != nullptr) {
      if (projector->isActiveAndEnabled() && projector->material()) { projectors.push_back(projector); }
      return;
    }
    if (auto* burst = dynamic_cast<ParticleBurst*>(c); burst != nullptr) {
      if (burst->isActiveAndEnabled() && burst->isPlaying() && burst->particleCount() > 0) {
        bursts.push_back(burst);
      }
      return;
    }
    if (auto* trail = dynamic_cast<TrailRenderer*>(c); trail != nullptr) {
      if (trail->isActiveAndEnabled() && trail->positionCount() >= 2) { trails.push_back(trail); }
      return;
    }
    auto* r = dynamic_cast<Renderer*>(c);
    if (r == nullptr || !r->isActiveAndEnabled()) { return; }
    std::shared_ptr<const Mesh> mesh = r->drawMesh();
    if (!mesh) { return; }
    if (std::string problem = mesh->Check(); !problem.empty()) {
      auto [it, fresh] = refused_.try_emplace(mesh->uid(), mesh->revision());
      if (fresh || it->second != mesh->revision()) {
        it->second = mesh->revision();
        log::Error("Render: " + problem + " (renderer on \"" + r->gameObject()->name() + "\"); not drawn");
      }
      return;
    }
    // A member of a live static batch is drawn through its group's combined mesh below.
    if (const int b = r->staticBatchIndex(); b >= 0 && static_cast<size_t>(b) < batches_.size()) {
      const StaticBatchGroup& g = batches_[static_cast<size_t>(b)];
      if (g.combined && g.root) { return; }
    }
    drawables.push_back({r, ResolveMesh(mesh), static_cast<uint32_t>(mesh->indexCount())});
  });
  // Static batches with something to draw, their combined mesh made on the device once.
  struct BatchDrawable {
    const StaticBatchGroup* group;
    MeshId mesh;
  };
  std::vector<BatchDrawable> batch_drawables;
  for (const StaticBatchGroup& g : batches_) {
    if (!g.combined || !g.root || g.renderers.size() != g.ranges.size()) { continue; }
    batch_drawables.push_back({&g, ResolveMesh(g.combined)});
  }

  frame_materials_.clear();
  std::vector<DrawProjection> projections;
  for (const Projector* projector : projectors) {
    const Material& mat = *projector->material();
    std::shared_ptr<Texture> tex = mat.GetTexture(kProjectorTexture);
    if (!tex) { tex = mat.mainTexture(); }
    DrawProjection dp;
    dp.texture = ResolveTexture(tex);
    if (dp.texture.IsNull()) { continue; }
    const float near = projector->nearClipPlane();
    const float far = std::max(projector->farClipPlane(), near + 1e-3F);
    dp.view_projection = ProjectionMatrix(projector->orthographic(), projector->orthographicSize(),
                                          projector->fieldOfView(), projector->aspectRatio(), near, far) *
                         WorldToViewMatrix(projector->transform());
    dp.direction = projector->transform().forward();
    dp.color = mat.color().ToVec4();
    dp.ignore_layers = projector->ignoreLayers();
    projections.push_back(dp);
  }

  // Cameras that draw into a texture go first, so what they draw is ready for the cameras
  // that use it (a projector's shadow) in the same frame; otherwise by depth.
  std::vector<Camera*> cameras = Camera::allCameras();
  std::stable_partition(cameras.begin(), cameras.end(),
                        [](const Camera* c) { return c->targetTexture() != nullptr; });
  for (Camera* cam : cameras) {
    CameraPass pass;
    pass.view = cam->worldToCameraMatrix();
    pass.projection = cam->projectionMatrix();
    const Rect px = cam->pixelRect();
    pass.viewport = {px.x, px.y, px.width, px.height};
    if (const auto& target = cam->targetTexture()) {
      pass.target = ResolveTexture(target);
      pass.target_width = target->width();
      pass.target_height = target->height();
    } else {
      pass.target_width = frame.screen_width;
      pass.target_height = frame.screen_height;
    }
    const CameraClearFlags clear = cam->clearFlags();
    pass.clear_color = clear == CameraClearFlags::Skybox || clear == CameraClearFlags::SolidColor;
    pass.clear_depth = clear != CameraClearFlags::Nothing;
    pass.background = cam->backgroundColor().ToVec4();

    struct Keyed {
      DrawItem item;
      int queue;
      int order;
      float depth;
      size_t seq;
    };
    std::vector<Keyed> keyed;
    for (const Drawable& d : drawables) {
      const int layer = d.renderer->gameObject()->layer();
      if (((cam->cullingMask() >> layer) & 1U) == 0U) { continue; }
      const SortDepths depths = SortDepthsOf(pass.view, d.renderer->bounds());
      for (const auto& mat : d.renderer->sharedMaterials()) {
        if (!mat) { continue; }
        DrawItem item;
        item.mesh = d.mesh;
        item.model = d.renderer->transform().localToWorldMatrix();
        item.material = MaterialIndex(frame, *mat);
        item.index_count = d.index_count;
        item.lightmap_index = d.renderer->lightmapIndex();
        item.lightmap_scale_offset = d.renderer->lightmapScaleOffset();
        item.skinned = d.renderer->skinned();
        item.static_batch = d.renderer->staticBatchIndex();
        item.layer = layer;
        const int queue = mat->renderQueue();
        keyed.push_back({item, queue, d.renderer->sortingOrder(), depths.For(queue), keyed.size()});
      }
    }
    // One item per material for each run of neighbouring members that draw in this camera
    // (the whole group while every member does); members switched off or culled split the
    // run, and so does a change of light-map tiling, which is applied per item.
    for (const BatchDrawable& bd : batch_drawables) {
      const StaticBatchGroup& g = *bd.group;
      const SortDepths depths = SortDepthsOf(pass.view, g.bounds);
      struct Run {
        uint32_t start;
        uint32_t count;
        const Renderer* first;
      };
      std::vector<Run> runs;
      for (size_t i = 0; i < g.renderers.size(); ++i) {
        const MeshRenderer* r = g.renderers[i].Get();
        if (r == nullptr || !r->isActiveAndEnabled()) { continue; }
        if (((cam->cullingMask() >> r->gameObject()->layer()) & 1U) == 0U) { continue; }
        const StaticBatchGroup::Range range = g.ranges[i];
        if (!runs.empty() && runs.back().start + runs.back().count == range.indexStart &&
            runs.back().first->lightmapScaleOffset() == r->lightmapScaleOffset()) {
          runs.back().count += range.indexCount;
        } else {
          runs.push_back({range.indexStart, range.indexCount, r});
        }
      }
      for (const Run& run : runs) {
        if (run.count == 0) { continue; }
        for (const auto& mat : g.materials) {
          if (!mat) { continue; }
          DrawItem item;
          item.mesh = bd.mesh;
          item.material = MaterialIndex(frame, *mat);
          item.index_start = run.start;
          item.index_count = run.count;
          item.lightmap_index = g.lightmapIndex;
          item.lightmap_scale_offset = run.first->lightmapScaleOffset();
          item.static_batch = g.index;
          item.layer = run.first->gameObject()->layer();
          const int queue = mat->renderQueue();
          keyed.push_back({item, queue, run.first->sortingOrder(), depths.For(queue), keyed.size()});
        }
      }
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
      if (a.queue != b.queue) { return a.queue < b.queue; }
      if (a.order != b.order) { return a.order < b.order; }
      if (a.depth != b.depth) { return a.queue > kTransparentFrom ? a.depth > b.depth : a.depth < b.depth; }
      return a.seq < b.seq;
    });
    pass.items.reserve(keyed.size());
    for (const Keyed& k : keyed) { pass.items.push_back(k.item); }
    for (const auto& effect : cam->imageEffects()) {
      pass.image_effects.push_back(MaterialIndex(frame, *effect));
    }
    const auto culled = [&](const Component* c) {
      return ((cam->cullingMask() >> c->gameObject()->layer()) & 1U) == 0U;
    };
    for (const ParticleBurst* burst : bursts) {
      if (culled(burst)) { continue; }
      for (const ParticleBurst::Particle& p : burst->particles()) {
        pass.particles.push_back({p.position, burst->size(), burst->color().ToVec4()});
      }
    }
    for (const TrailRenderer* trail : trails) {
      if (culled(trail)) { continue; }
      // Tail (oldest) at the end width and colour, head at the start ones.
      DrawTrail strip;
      const size_t n = trail->points().size();
      for (size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n - 1);
        strip.points.push_back(trail->points()[i].position);
        strip.widths.push_back(trail->endWidth() + (trail->startWidth() - trail->endWidth()) * t);
        strip.colors.push_back(glm::mix(trail->endColor().ToVec4(), trail->startColor().ToVec4(), t));
      }
      pass.trails.push_back(std::move(strip));
    }
    // A projection never reads the texture this pass draws into.
    for (const DrawProjection& dp : projections) {
      if (pass.target.IsNull() || !(dp.texture == pass.target)) { pass.projections.push_back(dp); }
    }
    frame.passes.push_back(std::move(pass));
  }
  frame_materials_.clear();
  return frame;
}

void RenderContext::Render() {
  if (!device_) { return; }
  device_->Draw(BuildFrame());
}

}  // namespace eng
