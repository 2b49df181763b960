// Renderers: material slots with copy-on-first-access, and world bounds.
#include "engine/render/renderer.h"

#include "engine/core/game_object.h"
#include "engine/render/mesh_renderer.h"

namespace eng {

std::shared_ptr<Material> Renderer::sharedMaterial() const {
  return materials_.empty() ? nullptr : materials_.front();
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
  if (materials_.empty()) {
    materials_.push_back(std::move(material));
    // Each slot needs its flag here, since OwnMaterial checks only the size of materials_ before
    // reading own_[slot].
    own_.push_back(false);
  } else {
    materials_.front() = std::move(material);
    // With the flag left true, material() would hand out the shared asset itself for editing.
    own_.front() = false;
  }
}

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
  materials_ = std::move(materials);
  own_.assign(materials_.size(), false);
}

std::shared_ptr<Material> Renderer::OwnMaterial(size_t slot) {
  if (slot >= materials_.size() || !materials_[slot]) { return nullptr; }
  if (!own_[slot]) {
    // The copy takes over the slot, so sharedMaterials() and the draw list see it too.
    // StaticBatching::Combine compares material pointers, so this renderer then no longer groups
    // with those still on the shared one.
    materials_[slot] = std::make_shared<Material>(*materials_[slot]);
    own_[slot] = true;
  }
  return materials_[slot];
}

std::vector<std::shared_ptr<Material>> Renderer::materials() {
  std::vector<std::shared_ptr<Material>> out;
  out.reserve(materials_.size());
  // Empty slots give null entries, so out[i] matches slot i.
  for (size_t i = 0; i < materials_.size(); ++i) { out.push_back(OwnMaterial(i)); }
  return out;
}

Bounds Renderer::bounds() const {
  if (gameObject() == nullptr) { return {}; }
  return {transform().position(), glm::vec3(0.0F)};
}

Bounds MeshRenderer::bounds() const {
  // Without a game object there is no transform to apply, so the box stays in mesh space.
  if (gameObject() == nullptr) { return mesh_ ? mesh_->bounds() : Bounds{}; }
  if (!mesh_) { return Renderer::bounds(); }
  return mesh_->bounds().Transformed(transform().localToWorldMatrix());
}

}  // namespace eng
