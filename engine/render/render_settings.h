// Scene-wide render state of the current engine: fog and ambient light, and the light maps
// that renderers point into with their lightmapIndex. Plain data; a scene's set-up writes it,
// the draw list reads it each frame. Current() is the current engine's (a process-wide one
// when there is no engine) and goes with that engine.
#pragma once

#include <memory>
#include <vector>

#include "engine/render/color.h"
#include "engine/render/texture.h"

namespace eng {

enum class FogMode { Linear = 1, Exponential = 2, ExponentialSquared = 3 };

struct RenderSettings {
  bool fog = false;
  FogMode fogMode = FogMode::ExponentialSquared;
  Color fogColor = Color::Gray();
  float fogStartDistance = 0.0F;  // linear fog
  float fogEndDistance = 300.0F;
  float fogDensity = 0.01F;  // exponential fogs
  Color ambientLight{0.2F, 0.2F, 0.2F, 1.0F};

  static RenderSettings& Current();
  // How much of a surface at this distance stays visible: 1 without fog, towards 0 in thick fog.
  float FogFactor(float distance) const;
};

enum class LightmapsMode { NonDirectional, CombinedDirectional };

struct LightmapData {
  std::shared_ptr<Texture> lightmapColor;
  std::shared_ptr<Texture> lightmapDir;
  std::shared_ptr<Texture> shadowMask;
};

struct LightmapSettings {
  std::vector<LightmapData> lightmaps;
  LightmapsMode lightmapsMode = LightmapsMode::NonDirectional;

  static LightmapSettings& Current();
};

}  // namespace eng
