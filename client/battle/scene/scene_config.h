// Saved with each stage scene: the scene's baked light maps, its fog and the objects whose
// children are merged for static batching, applied to the engine's render settings when the
// scene object starts. SaveSceneInfo captures the current settings for authoring.
// Prefab properties (all optional):
//   "fog": {"fog", "fogMode" ("Linear" | "Exponential" | "ExponentialSquared"), "fogColor",
//           "fogStartDistance", "fogEndDistance", "fogDensity"}
//   "lightMap": {"mLightDataCount", "mLightMapMode" ("NonDirectional" | "CombinedDirectional"),
//                "mLightMapColorList": [image resource paths, one per light map],
//                "mRendererList": [{"path", "mLightMapIndex", "mLightMapOffsetScale" [4]}]}
//   "mStaticBatchList": [child paths]
// Child paths are relative to the component's object ("" is the object itself). The light-map
// images are decoded with the prefab and shared by its instances (see Register).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/render/color.h"
#include "engine/render/render_settings.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"

namespace game {

struct FogInfo {
  bool fog = false;
  eng::FogMode fogMode = eng::FogMode::Linear;
  eng::Color fogColor = eng::Color::Gray();
  float fogStartDistance = 0.0F;
  float fogEndDistance = 300.0F;
  float fogDensity = 0.0F;
};

struct RendererInfo {
  eng::Handle<eng::Renderer> mRenderer;  // may be gone by the time the scene starts
  int mLightMapIndex = -1;
  glm::vec4 mLightMapOffsetScale{1.0F, 1.0F, 0.0F, 0.0F};
  std::string path;  // where a prefab's entry finds its renderer (resolved on start)
};

struct LightMapInfo {
  int mLightDataCount = 0;
  std::vector<RendererInfo> mRendererList;
  std::vector<std::shared_ptr<eng::Texture>> mLightMapColorList;
  std::vector<std::shared_ptr<eng::Texture>> mLightMapDirList;
  std::vector<std::shared_ptr<eng::Texture>> mLightMapShadowList;
  eng::LightmapsMode mLightMapMode = eng::LightmapsMode::NonDirectional;
};

class SceneConfig : public eng::Component {
 public:
  static constexpr const char* kTypeName = "SceneConfig";
  // Registers the component kind and its prefab steps: the finder that has the light-map
  // images decoded with the prefab, and the instantiation step that hands them over.
  static void Register();

  void ReadProperties(const eng::PropertyReader& props) override;
  void Start() override { SetSceneInfo(); }

  // Light maps, fog, then static batching.
  void SetSceneInfo();
  // Captures the current light maps, the light-mapped mesh renderers below this object and the
  // fog (density is not captured and stays 0).
  void SaveSceneInfo();

  void LoadLightMap();
  void LoadFog();
  void SaveLightMap();
  void SaveFog();

  FogInfo mFogInfo;
  std::optional<LightMapInfo> mLightMapInfo;
  std::vector<eng::Handle<eng::GameObject>> mStaticBatchList;

  // The prefab's light-map paths, index for index with mLightMapColorList.
  const std::vector<std::string>& lightMapColorPaths() const { return light_map_color_paths_; }

 private:
  void ResolvePaths();

  std::vector<std::string> light_map_color_paths_;
  std::vector<std::string> static_batch_paths_;
  bool paths_resolved_ = false;
};

}  // namespace game
