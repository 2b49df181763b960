// Scene lighting and batching set-up, the prefab reader of its data and the prefab steps that
// bring its light-map images.
#include "client/battle/scene/scene_config.h"

#include <string_view>

#include "client/diagnostics/log_w.h"
#include "engine/assets/asset_error.h"
#include "engine/assets/component_registry.h"
#include "engine/assets/prefab.h"
#include "engine/assets/property_reader.h"
#include "engine/core/game_object.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_context.h"
#include "engine/render/static_batching.h"

namespace game {

namespace {

// Carries a scene's light maps, fog and batching list from prefab properties into the engine's
// shared render settings, and captures light maps and fog back from them. ReadProperties parses
// values and keeps paths, since textures and child objects are attached later. At instantiation
// GiveLightMaps fills the textures, which needs the parsed light-map data to exist already. When
// the component starts, SetSceneInfo resolves the child paths, applies light maps and fog, and
// then merges the batches. Malformed properties throw an AssetError, while child paths that lead
// nowhere are logged and skipped.
eng::FogMode ParseFogMode(const std::string& text) {
  if (text == "Linear") { return eng::FogMode::Linear; }
  if (text == "Exponential") { return eng::FogMode::Exponential; }
  if (text == "ExponentialSquared") { return eng::FogMode::ExponentialSquared; }
  throw eng::AssetError("property 'fog.fogMode': expected Linear, Exponential or ExponentialSquared, got '" +
                        text + "'");
}

eng::LightmapsMode ParseLightmapsMode(const std::string& text) {
  if (text == "NonDirectional") { return eng::LightmapsMode::NonDirectional; }
  if (text == "CombinedDirectional") { return eng::LightmapsMode::CombinedDirectional; }
  throw eng::AssetError(
      "property 'lightMap.mLightMapMode': expected NonDirectional or CombinedDirectional, got '" + text +
      "'");
}

eng::Color ReadColor(const eng::PropertyReader& props, std::string_view name, const eng::Color& fallback) {
  if (!props.Has(name)) { return fallback; }
  const std::vector<float> v = props.GetFloats(name);
  // Three numbers are an opaque colour, with alpha set to 1; any other length than 3 or 4 is
  // rejected before the elements are read.
  if (v.size() != 3 && v.size() != 4) {
    throw eng::AssetError("property 'fog." + std::string(name) + "': expected [r, g, b] or [r, g, b, a]");
  }
  return {v[0], v[1], v[2], v.size() == 4 ? v[3] : 1.0F};
}

eng::GameObject* FindPath(eng::GameObject* root, const std::string& path) {
  if (path.empty()) { return root; }
  eng::Transform* t = root->transform().Find(path);
  return t == nullptr ? nullptr : t->gameObject();
}

constexpr const char* kColorList = "mLightMapColorList";

// The light-map images of every SceneConfig in a template, decoded with the prefab.
void FindLightMapImages(const eng::PrefabNode& node, std::vector<eng::PrefabImageUse>& out) {
  for (const eng::PrefabComponent& c : node.components) {
    // A component without a lightMap section asks for no images.
    if (c.type != SceneConfig::kTypeName || !c.properties.Has("lightMap")) { continue; }
    const std::vector<std::string> paths = c.properties.GetObject("lightMap").GetStrings(kColorList);
    for (size_t i = 0; i < paths.size(); ++i) {
      // The text beside each path says where it was used, down to the list index, for example
      // "...mLightMapColorList[2]'".
      out.push_back({paths[i], node.path + ": SceneConfig: property 'lightMap." + kColorList + "[" +
                                   std::to_string(i) + "]'"});
    }
  }
  for (const eng::PrefabNode& child : node.children) { FindLightMapImages(child, out); }
}

// Each instance's SceneConfigs get their light maps from the prefab's images: one texture per
// image, shared by every instance; a missing image leaves its entry empty (reported at load).
void GiveLightMaps(const eng::PrefabTemplate& prefab, eng::GameObject& root) {
  for (SceneConfig* config : root.GetComponentsInChildren<SceneConfig>(true)) {
    // No light-map data means the prefab had no lightMap section, so there is nothing to fill.
    if (!config->mLightMapInfo) { continue; }
    const std::vector<std::string>& paths = config->lightMapColorPaths();
    // Sized to the path list up front so that a missing image leaves a null at its own index.
    // Skipping it instead would shift later textures and make the renderers' light-map indices
    // point at the wrong ones.
    std::vector<std::shared_ptr<eng::Texture>> textures(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
      const eng::PrefabImage* image = prefab.Image(paths[i]);
      if (image == nullptr) {
        LogW::Error("{0}: SceneConfig on {1}: light map '{2}' was not loaded with the prefab",
                    prefab.source(), config->gameObject()->name(), paths[i]);
        continue;
      }
      if (!image->image) { continue; }
      const eng::DecodedImage& img = *image->image;
      // The pixel pointer shares ownership with the whole decoded image, so the pixels are not
      // copied here and stay alive for as long as that pointer is held. The resource path is the
      // sharing key.
      textures[i] = eng::RenderContext::Current().SharedTexture(
          paths[i], img.width, img.height,
          std::shared_ptr<const eng::PixelBuffer>(image->image, &img.pixels));
    }
    config->mLightMapInfo->mLightMapColorList = std::move(textures);
  }
}

}  // namespace

// The finder and the hook work as a pair: the finder lists the image paths of a template, and the
// hook later looks up the same strings with Image().
void SceneConfig::Register() {
  eng::ComponentRegistry::Register<SceneConfig>(kTypeName);
  eng::PrefabTemplate::SetImageFinder(
      "scene.lightmaps", [](const eng::PrefabTemplate& prefab, std::vector<eng::PrefabImageUse>& out) {
        FindLightMapImages(prefab.root(), out);
      });
  eng::PrefabTemplate::SetInstantiateHook("scene.lightmaps", GiveLightMaps);
}

void SceneConfig::ReadProperties(const eng::PropertyReader& props) {
  if (props.Has("fog")) {
    const eng::PropertyReader fog = props.GetObject("fog");
    // Starting from a fresh FogInfo gives keys left out of the section their defaults. Without a
    // fog section mFogInfo is left untouched.
    FogInfo info;
    info.fog = fog.GetBool("fog", info.fog);
    if (fog.Has("fogMode")) { info.fogMode = ParseFogMode(fog.GetString("fogMode")); }
    info.fogColor = ReadColor(fog, "fogColor", info.fogColor);
    info.fogStartDistance = fog.GetFloat("fogStartDistance", info.fogStartDistance);
    info.fogEndDistance = fog.GetFloat("fogEndDistance", info.fogEndDistance);
    info.fogDensity = fog.GetFloat("fogDensity", info.fogDensity);
    mFogInfo = info;
  }
  if (props.Has("lightMap")) {
    const eng::PropertyReader lm = props.GetObject("lightMap");
    LightMapInfo info;
    // A count of 0, also used when the key is absent, makes LoadLightMap leave the engine's light
    // maps alone.
    info.mLightDataCount = lm.GetInt("mLightDataCount", 0);
    if (info.mLightDataCount < 0) {
      throw eng::AssetError("property 'lightMap.mLightDataCount': must not be negative");
    }
    if (lm.Has("mLightMapMode")) { info.mLightMapMode = ParseLightmapsMode(lm.GetString("mLightMapMode")); }
    light_map_color_paths_ = lm.GetStrings(kColorList);
    for (size_t i = 0; i < light_map_color_paths_.size(); ++i) {
      // An empty path is refused here, where the message can still name its index.
      if (light_map_color_paths_[i].empty()) {
        throw eng::AssetError("property 'lightMap." + std::string(kColorList) + "[" + std::to_string(i) +
                              "]': the path is empty");
      }
    }
    for (const eng::PropertyReader& r : lm.GetObjects("mRendererList")) {
      RendererInfo ri;
      ri.path = r.GetString("path", "");
      // -1 stands for no light map, the same value that SaveLightMap skips.
      ri.mLightMapIndex = r.GetInt("mLightMapIndex", -1);
      if (r.Has("mLightMapOffsetScale")) {
        const std::vector<float> so = r.GetFloats("mLightMapOffsetScale");
        // The default of (1, 1, 0, 0) shows the order: two scale factors, then two offsets.
        if (so.size() != 4) {
          throw eng::AssetError("property 'lightMap.mRendererList': 'mLightMapOffsetScale' needs 4 numbers");
        }
        ri.mLightMapOffsetScale = {so[0], so[1], so[2], so[3]};
      }
      info.mRendererList.push_back(std::move(ri));
    }
    // Stored only after every entry has parsed, so an exception above does not leave a half-filled
    // list behind.
    mLightMapInfo = std::move(info);
  }
  static_batch_paths_ = props.GetStrings("mStaticBatchList");
}

void SceneConfig::ResolvePaths() {
  // Runs once, because the batch list is appended to and a second pass would enter each object
  // twice. The flag is set only when there is a game object, so a call made too early can be
  // repeated.
  if (paths_resolved_ || gameObject() == nullptr) { return; }
  paths_resolved_ = true;
  eng::GameObject* self = gameObject();
  if (mLightMapInfo) {
    for (RendererInfo& ri : mLightMapInfo->mRendererList) {
      // A renderer that is already bound, such as one captured by SaveLightMap, is kept.
      if (ri.mRenderer || ri.path.empty()) { continue; }
      eng::GameObject* go = FindPath(self, ri.path);
      eng::Renderer* renderer = go == nullptr ? nullptr : go->GetComponent<eng::Renderer>();
      if (renderer == nullptr) {
        LogW::Warning("SceneConfig on {0}: no renderer at '{1}' for its light map", self->name(), ri.path);
        continue;
      }
      ri.mRenderer = renderer;
    }
  }
  for (const std::string& path : static_batch_paths_) {
    eng::GameObject* go = FindPath(self, path);
    if (go == nullptr) {
      LogW::Warning("SceneConfig on {0}: no object at '{1}' to batch", self->name(), path);
      continue;
    }
    mStaticBatchList.emplace_back(go);
  }
}

void SceneConfig::SetSceneInfo() {
  // Paths must be resolved first, since the light-map and batching steps work on the handles this
  // fills in. Batching comes last so that renderers have their light-map index and scale before
  // they are merged.
  ResolvePaths();
  LoadLightMap();
  LoadFog();
  for (const auto& handle : mStaticBatchList) {
    // An object destroyed since it was resolved gives null and is passed over.
    if (eng::GameObject* go = handle.Get()) { eng::StaticBatching::Combine(go); }
  }
}

void SceneConfig::LoadLightMap() {
  if (!mLightMapInfo || mLightMapInfo->mLightDataCount <= 0) { return; }
  const LightMapInfo& info = *mLightMapInfo;
  // A colour list shorter than the count leaves the missing entries without a texture.
  std::vector<eng::LightmapData> entries(static_cast<size_t>(info.mLightDataCount));
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i < info.mLightMapColorList.size()) { entries[i].lightmapColor = info.mLightMapColorList[i]; }
  }
  eng::LightmapSettings& settings = eng::LightmapSettings::Current();
  settings.lightmapsMode = info.mLightMapMode;
  // The whole shared list is replaced, so the renderer indices set below count from the start of
  // this scene's own list.
  settings.lightmaps = std::move(entries);
  for (const RendererInfo& ri : info.mRendererList) {
    eng::Renderer* renderer = ri.mRenderer.Get();
    // Entries whose path was not found, or whose renderer has since gone, are skipped without
    // stopping the rest.
    if (renderer == nullptr) { continue; }
    renderer->SetLightmapIndex(ri.mLightMapIndex);
    renderer->SetLightmapScaleOffset(ri.mLightMapOffsetScale);
  }
}

void SceneConfig::LoadFog() {
  // All fog values are written even if the prefab had no fog section; the defaults then switch off
  // fog left on by an earlier scene.
  eng::RenderSettings& rs = eng::RenderSettings::Current();
  rs.fog = mFogInfo.fog;
  rs.fogMode = mFogInfo.fogMode;
  rs.fogColor = mFogInfo.fogColor;
  rs.fogStartDistance = mFogInfo.fogStartDistance;
  rs.fogEndDistance = mFogInfo.fogEndDistance;
  rs.fogDensity = mFogInfo.fogDensity;
}

void SceneConfig::SaveSceneInfo() {
  SaveLightMap();
  SaveFog();
}

void SceneConfig::SaveLightMap() {
  const eng::LightmapSettings& settings = eng::LightmapSettings::Current();
  // Built from scratch, so a capture replaces what the prefab supplied instead of adding to it.
  LightMapInfo info;
  info.mLightMapMode = settings.lightmapsMode;
  info.mLightDataCount = static_cast<int>(settings.lightmaps.size());
  for (const eng::LightmapData& d : settings.lightmaps) {
    if (d.lightmapColor) { info.mLightMapColorList.push_back(d.lightmapColor); }
    if (d.lightmapDir) { info.mLightMapDirList.push_back(d.lightmapDir); }
    if (d.shadowMask) { info.mLightMapShadowList.push_back(d.shadowMask); }
  }
  if (gameObject() != nullptr) {
    for (eng::MeshRenderer* r : gameObject()->GetComponentsInChildren<eng::MeshRenderer>(true)) {
      // Renderers without a light map have nothing to restore.
      if (r->lightmapIndex() == -1) { continue; }
      RendererInfo ri;
      // The handle is bound directly and the path stays empty, so ResolvePaths has nothing to look
      // up for this entry.
      ri.mRenderer = r;
      ri.mLightMapIndex = r->lightmapIndex();
      ri.mLightMapOffsetScale = r->lightmapScaleOffset();
      info.mRendererList.push_back(std::move(ri));
    }
  }
  mLightMapInfo = std::move(info);
}

void SceneConfig::SaveFog() {
  const eng::RenderSettings& rs = eng::RenderSettings::Current();
  FogInfo info;
  info.fog = rs.fog;
  info.fogMode = rs.fogMode;
  info.fogColor = rs.fogColor;
  info.fogStartDistance = rs.fogStartDistance;
  info.fogEndDistance = rs.fogEndDistance;
  mFogInfo = info;
}

}  // namespace game
