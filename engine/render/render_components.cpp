// Reading the render components from prefab properties, and their registration. Values the
// setters would refuse are errors here, so a bad prefab fails its load instead of logging
// on every instance.
#include "engine/render/render_components.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/assets/asset_error.h"
#include "engine/assets/asset_loader.h"
#include "engine/assets/component_registry.h"
#include "engine/assets/prefab.h"
#include "engine/assets/property_reader.h"
#include "engine/core/game_object.h"
#include "engine/core/tags_layers.h"
#include "engine/log/log.h"
#include "engine/render/billboard.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_burst.h"
#include "engine/render/projector.h"
#include "engine/render/render_context.h"
#include "engine/render/trail_renderer.h"

namespace eng {

namespace {

// The prefix carries the path down to the entry, so "materials.Stone." and "color" give property
// 'materials.Stone.color'. Component readers leave it empty and report just the key, such as
// property 'fieldOfView'.
std::string Label(std::string_view prefix, std::string_view name) {
  return "property '" + std::string(prefix) + std::string(name) + "'";
}

// A number that must be finite and above min (or at least min when inclusive).
float ReadFloat(const PropertyReader& p, std::string_view name, float fallback, float min, bool inclusive,
                std::string_view prefix = {}) {
  // Component readers pass the field's current value as fallback, so a missing key keeps it. The
  // fallback goes through the same check below as a value from the prefab.
  const float v = p.GetFloat(name, fallback);
  // The finite test has to be separate: NaN compares false with everything and would slip through
  // either range test. With min 0, a value of 0 passes when inclusive and is refused when not.
  if (!std::isfinite(v) || (inclusive ? v < min : v <= min)) {
    throw AssetError(Label(prefix, name) + ": " + std::to_string(v) + " must be " +
                     (inclusive ? "at least " : "above ") + std::to_string(min));
  }
  return v;
}

// [r, g, b] or [r, g, b, a], each in 0..1 (HDR colours above 1 are allowed).
Color ReadColor(const PropertyReader& p, std::string_view name, const Color& fallback,
                std::string_view prefix = {}) {
  // Without the key the fallback comes back unchecked; the tests below apply only to numbers from
  // the file.
  if (!p.Has(name)) { return fallback; }
  const std::vector<float> v = p.GetFloats(name);
  if (v.size() != 3 && v.size() != 4) {
    throw AssetError(Label(prefix, name) + ": expected 3 or 4 numbers (r, g, b[, a]), got " +
                     std::to_string(v.size()));
  }
  for (const float c : v) {
    if (!std::isfinite(c) || c < 0.0F) {
      throw AssetError(Label(prefix, name) + ": colour channels must be finite and not negative");
    }
  }
  // Three numbers mean fully opaque: [1, 0.5, 0] becomes (1, 0.5, 0, 1). The size check above is
  // what makes v[0] to v[2] valid to index.
  return {v[0], v[1], v[2], v.size() == 4 ? v[3] : 1.0F};
}

}  // namespace

// Declared in the header, so it stands outside the unnamed namespace, which closes before it and
// opens again after it.
uint32_t ReadLayerMask(const PropertyReader& p, std::string_view name, uint32_t fallback) {
  if (!p.Has(name)) { return fallback; }
  // The property has two accepted forms and no marker telling which is used, so the number is
  // tried first. An AssetError here only means "not a whole number" and falls through to the list
  // of names.
  try {
    // The cast wraps modulo 2^32, which turns -1 into 0xFFFFFFFF, all 32 bits set.
    return static_cast<uint32_t>(p.GetInt(name));  // -1 is every layer
  } catch (const AssetError&) {}
  std::vector<std::string> names;
  try {
    names = p.GetStrings(name);
  } catch (const AssetError&) {
    // Replaces the error about a bad list with one that names both forms, since either would have
    // been accepted.
    throw AssetError(Label({}, name) + ": expected a whole-number mask or a list of layer names");
  }
  // Starts at no layers, so a list without names yields 0 and not the fallback; only a missing key
  // gives the fallback.
  uint32_t mask = 0;
  for (const std::string& layer : names) {
    const int index = Layers::NameToLayer(layer);
    if (index < 0) { throw AssetError(Label({}, name) + ": no layer slot left for '" + layer + "'"); }
    // Layers in slots 3 and 5 give 8 | 32 = 40. A name listed twice sets the same bit again and
    // changes nothing. The unsigned 1U keeps the shift well defined for slot 31.
    mask |= 1U << static_cast<unsigned>(index);
  }
  return mask;
}

namespace {

// [x, y]: two finite numbers.
glm::vec2 ReadVec2(const PropertyReader& p, std::string_view name, const glm::vec2& fallback,
                   std::string_view prefix) {
  if (!p.Has(name)) { return fallback; }
  const std::vector<float> v = p.GetFloats(name);
  if (v.size() != 2) {
    throw AssetError(Label(prefix, name) + ": expected 2 numbers [x, y], got " + std::to_string(v.size()));
  }
  if (!std::isfinite(v[0]) || !std::isfinite(v[1])) {
    throw AssetError(Label(prefix, name) + ": numbers must be finite");
  }
  return {v[0], v[1]};
}

// The texture images of a prefab's materials, decoded with the prefab.
void FindMaterialImages(const PrefabTemplate& prefab, std::vector<PrefabImageUse>& out) {
  // Adds one entry per material with a "texture" key, so two materials on the same image give two
  // entries with the same path, each naming its own material.
  const PropertyReader section = prefab.Section("materials");
  for (const std::string& name : section.Keys()) {
    const PropertyReader m = section.GetObject(name);
    if (m.Has("texture")) { out.push_back({m.GetString("texture"), "material '" + name + "'"}); }
  }
}

// Renderers name their materials; an instance gets them from its prefab's "materials"
// section, one shared material per name within the instance. Textures come from the images
// loaded with the prefab, one texture per image for every instance.
void ResolveMaterials(const PrefabTemplate& prefab, GameObject& root) {
  std::vector<Renderer*> renderers = root.GetComponentsInChildren<Renderer>(true);
  std::vector<Projector*> projectors = root.GetComponentsInChildren<Projector>(true);
  // Nothing here would use a material, so the section isn't even looked up. Materials are built on
  // demand below: an entry that no renderer or projector names is never built, and a bad value in
  // it raises no error at this step.
  if (renderers.empty() && projectors.empty()) { return; }
  const PropertyReader section = prefab.Section("materials");
  // Lives for this call only. Two renderers naming "Stone" in one instance get the same Material
  // object, while the next instance of the prefab gets a fresh one.
  std::vector<std::pair<std::string, std::shared_ptr<Material>>> made;
  // One shared material per name within the instance; user names the component for errors.
  const auto material_for = [&](const std::string& name, const char* user, const GameObject& owner) {
    auto it = std::find_if(made.begin(), made.end(), [&name](const auto& m) { return m.first == name; });
    if (it != made.end()) { return it->second; }
    if (!section.Has(name)) {
      throw AssetError(prefab.source() + ": the " + user + " on '" + owner.name() + "' names material '" +
                       name + "', which the materials section does not have");
    }
    // Captures by reference, which holds because MaterialFromProperties calls the source during
    // its own run and doesn't keep it.
    const TextureSource textures = [&prefab, &name](const std::string& path) -> std::shared_ptr<Texture> {
      const PrefabImage* image = prefab.Image(path);
      // Two different failures: no entry at all means the path was never loaded with this prefab
      // and is logged here; an entry without an image means decoding had failed and must not be
      // logged again for each instance. Both return null, so the material is still made, without a
      // texture.
      if (image == nullptr) {
        log::Error(
            prefab.source() + ": material '" + name + "': texture '" + path +
            "' was not loaded with the prefab (load prefabs through the asset loader); drawn untextured");
        return nullptr;
      }
      if (!image->image) {
        return nullptr;  // reported when the prefab was loaded
      }
      // The pointer passed on aims at the pixels but shares ownership of the whole DecodedImage,
      // so the pixels stay valid for as long as it is held, without a copy.
      const DecodedImage& img = *image->image;
      return RenderContext::Current().SharedTexture(
          path, img.width, img.height, std::shared_ptr<const PixelBuffer>(image->image, &img.pixels));
    };
    // Errors from MaterialFromProperties name the property but not where it came from, so the
    // prefab's source is put in front.
    try {
      made.emplace_back(name, MaterialFromProperties(section.GetObject(name), name, textures));
    } catch (const AssetError& e) { throw AssetError(prefab.source() + ": " + e.what()); }
    // Returned by value: the caller's pointer stays good when a later emplace_back moves the
    // vector's elements.
    return made.back().second;
  };
  for (Renderer* r : renderers) {
    // A renderer that names no materials keeps the ones it already has.
    if (r->materialNames().empty()) { continue; }
    // Filled in the order of the names, which is the order the renderer receives. The list is set
    // only when complete, so an unknown name throws before this renderer is changed.
    std::vector<std::shared_ptr<Material>> materials;
    for (const std::string& name : r->materialNames()) {
      materials.push_back(material_for(name, "renderer", *r->gameObject()));
    }
    r->SetSharedMaterials(std::move(materials));
  }
  // Uses the same lookup as the renderers, so a projector and a renderer naming one material share
  // it.
  for (Projector* projector : projectors) {
    if (projector->materialName().empty()) { continue; }
    projector->SetMaterial(material_for(projector->materialName(), "projector", *projector->gameObject()));
  }
}

}  // namespace

void RegisterRenderComponents() {
  // The finder and the hook depend on each other: the finder lists the images to decode with the
  // prefab, and the hook later fetches them through prefab.Image. Without the finder, each
  // textured material would log an error and draw untextured.
  PrefabTemplate::SetImageFinder("render.materials", FindMaterialImages);
  PrefabTemplate::SetInstantiateHook("render.materials", ResolveMaterials);
  ComponentRegistry::Register<Camera>("Camera");
  ComponentRegistry::Register<MeshRenderer>("MeshRenderer");
  ComponentRegistry::Register<SkinnedMeshRenderer>("SkinnedMeshRenderer");
  ComponentRegistry::Register<TrailRenderer>("TrailRenderer");
  ComponentRegistry::Register<ParticleBurst>("ParticleBurst");
  ComponentRegistry::Register<Projector>("Projector");
  ComponentRegistry::Register<Billboard>("Billboard");
}

std::shared_ptr<Material> MaterialFromProperties(const PropertyReader& props, std::string_view name,
                                                 const TextureSource& textures) {
  // Serves error messages only; lookups in props use the bare keys.
  const std::string prefix = "materials." + std::string(name) + ".";
  auto m = std::make_shared<Material>(props.GetString("shader", "Standard"), std::string(name));
  // Set only when the key is present, so otherwise the material keeps the queue it was constructed
  // with. 0 is accepted.
  if (props.Has("renderQueue")) {
    const int q = props.GetInt("renderQueue");
    if (q < 0) {
      throw AssetError(Label(prefix, "renderQueue") + ": " + std::to_string(q) + " must not be negative");
    }
    m->SetShaderRenderQueue(q);
  }
  m->SetColor(ReadColor(props, "color", Color::White(), prefix));
  if (props.Has("floats")) {
    const PropertyReader floats = props.GetObject("floats");
    for (const std::string& key : floats.Keys()) { m->SetFloat(key, floats.GetFloat(key)); }
  }
  if (props.Has("colors")) {
    const PropertyReader colors = props.GetObject("colors");
    for (const std::string& key : colors.Keys()) {
      // Extends the prefix so that a bad entry reads like 'materials.Stone.colors._Tint'. The
      // white fallback never applies, as each key comes from the section itself.
      m->SetColor(key, ReadColor(colors, key, Color::White(), prefix + "colors."));
    }
  }
  if (props.Has("textureScale")) {
    m->SetTextureScale(Material::kMainTex, ReadVec2(props, "textureScale", glm::vec2(1.0F), prefix));
  }
  if (props.Has("textureOffset")) {
    m->SetTextureOffset(Material::kMainTex, ReadVec2(props, "textureOffset", glm::vec2(0.0F), prefix));
  }
  // Comes after "floats", so if both set this property, the value given here wins.
  if (props.Has("worldTiling")) {
    m->SetFloat(Material::kWorldTiling, ReadFloat(props, "worldTiling", 0.0F, 0.0F, true, prefix));
  }
  if (props.Has("texture")) {
    const std::string path = props.GetString("texture");
    // An empty path is an error and not a way to ask for no texture; leaving the key out does
    // that.
    if (path.empty()) { throw AssetError(Label(prefix, "texture") + ": the path is empty"); }
    // An empty source skips the texture, and a source returning null passes that null on, so a
    // failed image never fails the material.
    if (textures) { m->SetMainTexture(textures(path)); }
  }
  return m;
}

std::shared_ptr<Material> LoadMaterialFile(AssetLoader& loader, std::string_view path,
                                           std::string_view name) {
  const AssetHandle text_handle = loader.LoadSync(path, AssetKind::Text);
  const auto text = text_handle.Get<TextAsset>();
  // Unlike the prefab path, which throws, failures here are logged and end in a null material.
  if (!text) {
    log::Error("material file: " + text_handle.Error());
    return nullptr;
  }
  const std::string source(path);
  const TextureSource textures = [&](const std::string& texture_path) -> std::shared_ptr<Texture> {
    const AssetHandle image = loader.LoadSync(texture_path, AssetKind::Texture);
    const auto asset = image.Get<TextureAsset>();
    if (!asset) {
      log::Error(source + ": material '" + std::string(name) + "': texture '" + texture_path +
                 "': " + image.Error() + "; drawn untextured");
      return nullptr;
    }
    // Shared under the handle's path and not the text written in the file. As with prefabs, the
    // pixel pointer owns the whole asset and keeps it alive.
    return RenderContext::Current().SharedTexture(
        image.Path(), asset->width(), asset->height(),
        std::shared_ptr<const PixelBuffer>(asset, &asset->pixels()));
  };
  // Declared outside the try so that parsing and building get separate handlers: parse errors
  // already name the file, while build errors need it added. The whole file is one material entry,
  // with its keys at the top level.
  PropertyReader props;
  try {
    props = PropertyReader::Parse(text->text(), source);  // its errors name the file
  } catch (const AssetError& e) {
    log::Error(e.what());
    return nullptr;
  }
  try {
    return MaterialFromProperties(props, name, textures);
  } catch (const AssetError& e) {
    log::Error(source + ": " + e.what());
    return nullptr;
  }
}

void Camera::ReadProperties(const PropertyReader& p) {
  orthographic_ = p.GetBool("orthographic", orthographic_);
  orthographic_size_ = ReadFloat(p, "orthographicSize", orthographic_size_, 0.0F, false);
  field_of_view_ = ReadFloat(p, "fieldOfView", field_of_view_, 0.0F, false);
  // ReadFloat checks only the lower limit. At 180 degrees the half angle is 90, whose tangent a
  // perspective projection can't use.
  if (field_of_view_ >= 180.0F) {
    throw AssetError(Label({}, "fieldOfView") + ": " + std::to_string(field_of_view_) + " must be below 180");
  }
  near_ = ReadFloat(p, "nearClipPlane", near_, 0.0F, false);
  far_ = ReadFloat(p, "farClipPlane", far_, 0.0F, false);
  // Compared after both are read, so a prefab that sets just one plane is checked against the
  // other's current value. Equal planes are refused too, since they leave no depth range.
  if (far_ <= near_) {
    throw AssetError(Label({}, "farClipPlane") + ": " + std::to_string(far_) +
                     " must be beyond nearClipPlane " + std::to_string(near_));
  }
  depth_ = p.GetFloat("depth", depth_);
  if (p.Has("rect")) {
    const std::vector<float> r = p.GetFloats("rect");
    if (r.size() != 4) {
      throw AssetError(Label({}, "rect") + ": expected 4 numbers (x, y, width, height), got " +
                       std::to_string(r.size()));
    }
    for (const float v : r) {
      if (!std::isfinite(v)) { throw AssetError(Label({}, "rect") + ": numbers must be finite"); }
    }
    rect_ = {r[0], r[1], r[2], r[3]};
  }
  culling_mask_ = ReadLayerMask(p, "cullingMask", culling_mask_);
  // Names match exactly, including case; a missing key keeps the current mode.
  if (p.Has("clearFlags")) {
    const std::string flags = p.GetString("clearFlags");
    if (flags == "Skybox") {
      clear_flags_ = CameraClearFlags::Skybox;
    } else if (flags == "SolidColor") {
      clear_flags_ = CameraClearFlags::SolidColor;
    } else if (flags == "Depth") {
      clear_flags_ = CameraClearFlags::Depth;
    } else if (flags == "Nothing") {
      clear_flags_ = CameraClearFlags::Nothing;
    } else {
      throw AssetError(Label({}, "clearFlags") + ": '" + flags +
                       "' is none of Skybox, SolidColor, Depth, Nothing");
    }
  }
  background_ = ReadColor(p, "backgroundColor", background_);
  allow_hdr_ = p.GetBool("allowHDR", allow_hdr_);
  allow_msaa_ = p.GetBool("allowMSAA", allow_msaa_);
}

void Renderer::ReadProperties(const PropertyReader& p) {
  // Stores names only. ResolveMaterials turns them into Material objects when the prefab is
  // instantiated.
  if (p.Has("materials")) { material_names_ = p.GetStrings("materials"); }
  sorting_order_ = p.GetInt("sortingOrder", sorting_order_);
  SetLightmapIndex(p.GetInt("lightmapIndex", lightmap_index_));
  if (p.Has("lightmapScaleOffset")) {
    const std::vector<float> so = p.GetFloats("lightmapScaleOffset");
    if (so.size() != 4) {
      throw AssetError(Label({}, "lightmapScaleOffset") + ": expected 4 numbers, got " +
                       std::to_string(so.size()));
    }
    lightmap_scale_offset_ = {so[0], so[1], so[2], so[3]};
  }
  // Each renderer type reads its own keys here, after the shared ones, so overrides needn't repeat
  // those above.
  ReadRendererProperties(p);
}

void MeshRenderer::ReadRendererProperties(const PropertyReader& p) {
  if (!p.Has("mesh")) { return; }
  const std::string name = p.GetString("mesh");
  // A new primitive must be added to this list and to the message below, or prefabs can't name it.
  for (const PrimitiveType t : {PrimitiveType::Box, PrimitiveType::Sphere, PrimitiveType::Capsule,
                                PrimitiveType::Cylinder, PrimitiveType::Plane, PrimitiveType::Quad}) {
    if (PrimitiveName(t) == name) {
      // Points at the process-wide mesh, so all renderers naming "Box" share one, which is why
      // mesh_ is a pointer to const.
      mesh_ = Mesh::Primitive(t);
      return;
    }
  }
  throw AssetError(Label({}, "mesh") + ": '" + name +
                   "' is none of Box, Sphere, Capsule, Cylinder, Plane, Quad");
}

void TrailRenderer::ReadRendererProperties(const PropertyReader& p) {
  // Zero is allowed for the time and both widths, unlike the camera's sizes and planes.
  time_ = ReadFloat(p, "time", time_, 0.0F, true);
  start_width_ = ReadFloat(p, "startWidth", start_width_, 0.0F, true);
  end_width_ = ReadFloat(p, "endWidth", end_width_, 0.0F, true);
  start_color_ = ReadColor(p, "startColor", start_color_);
  end_color_ = ReadColor(p, "endColor", end_color_);
  emitting_ = p.GetBool("emitting", emitting_);
}

void ParticleBurst::ReadProperties(const PropertyReader& p) {
  const int n = p.GetInt("count", count_);
  // The setters turn negative values into 0, but a prefab writes the fields directly and gets an
  // error: SetCount(-3) stores 0, while "count": -3 throws.
  if (n < 0) { throw AssetError(Label({}, "count") + ": " + std::to_string(n) + " must not be negative"); }
  count_ = n;
  speed_ = ReadFloat(p, "speed", speed_, 0.0F, true);
  lifetime_ = ReadFloat(p, "lifetime", lifetime_, 0.0F, true);
  color_ = ReadColor(p, "color", color_);
  size_ = ReadFloat(p, "size", size_, 0.0F, true);
  loop_ = p.GetBool("loop", loop_);
  play_on_enable_ = p.GetBool("playOnEnable", play_on_enable_);
}

void Projector::ReadProperties(const PropertyReader& p) {
  // Only the name is kept; ResolveMaterials sets the material itself from the prefab's section.
  material_name_ = p.GetString("material", material_name_);
  orthographic_ = p.GetBool("orthographic", orthographic_);
  orthographic_size_ = ReadFloat(p, "orthographicSize", orthographic_size_, 0.0F, false);
  field_of_view_ = ReadFloat(p, "fieldOfView", field_of_view_, 0.0F, false);
  aspect_ratio_ = ReadFloat(p, "aspectRatio", aspect_ratio_, 0.0F, false);
  near_ = ReadFloat(p, "nearClipPlane", near_, 0.0F, false);
  far_ = ReadFloat(p, "farClipPlane", far_, 0.0F, false);
  // The mask excludes: 0 reaches every layer, and -1 reaches none.
  ignore_layers_ = ReadLayerMask(p, "ignoreLayers", ignore_layers_);
}

}  // namespace eng
