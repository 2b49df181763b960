// Prefab support of the render module: registers its components under their type names and
// builds materials from a prefab's "materials" section. Each component's ReadProperties reads
// the keys listed in docs/engine-render.md and throws AssetError naming a bad property.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/render/material.h"

namespace eng {

class PropertyReader;

// Camera, MeshRenderer, SkinnedMeshRenderer, TrailRenderer, ParticleBurst, Projector,
// Billboard.
void RegisterRenderComponents();

// A material from one entry of a "materials" section: shader, renderQueue, color, floats,
// colors. Throws AssetError naming the property.
std::shared_ptr<Material> MaterialFromProperties(const PropertyReader& props, std::string_view name);

}  // namespace eng
