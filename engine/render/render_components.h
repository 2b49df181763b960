// Prefab support of the render module: registers its components under their type names and
// builds materials from a prefab's "materials" section or a material file, textures included.
// Each component's ReadProperties reads the keys listed in docs/engine-render.md and throws
// AssetError naming a bad property.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/render/material.h"

namespace eng {

class AssetLoader;
class PropertyReader;

// Camera, MeshRenderer, SkinnedMeshRenderer, TrailRenderer, ParticleBurst, Projector,
// Billboard; the prefab step that gives renderers their materials and the finder of the
// materials' texture images.
void RegisterRenderComponents();

// A layer mask property: a whole number (-1 every layer) or a list of layer names (registered
// when new, so content never depends on slot numbers). Throws AssetError naming the property.
uint32_t ReadLayerMask(const PropertyReader& props, std::string_view name, uint32_t fallback);

// Gives the texture at a resource path, or null (the source reports why, naming the path).
using TextureSource = std::function<std::shared_ptr<Texture>(const std::string& path)>;

// A material from one entry of a "materials" section: shader, renderQueue, color, floats,
// colors, texture (through textures; without a source the path is not loaded), textureScale,
// textureOffset, worldTiling. Throws AssetError naming the property.
std::shared_ptr<Material> MaterialFromProperties(const PropertyReader& props, std::string_view name,
                                                 const TextureSource& textures = {});

// A material file (*.mat) read synchronously through the loader, its texture too, the texture
// shared through the current render context. Null when the file cannot be read or is bad; a
// texture that cannot be loaded leaves the material untextured. Both errors are logged once,
// naming the file, the material and the path.
std::shared_ptr<Material> LoadMaterialFile(AssetLoader& loader, std::string_view path, std::string_view name);

}  // namespace eng
