// The base of everything that draws: enabled flag (the component's), materials, world bounds,
// sorting order, light-map slot and static-batch membership.
// Materials are shared assets. sharedMaterial() is the slot as assigned; material() gives this
// renderer its own copy of the slot on first access (later calls return the same copy), so
// changing it leaves the shared material and every other renderer as they were.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/bounds.h"
#include "engine/core/component.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace eng {

class Renderer : public Component {
 public:
  // [SECTION] materials
  // Slot 0, or null when there are no materials. After material() it is the renderer's copy.
  std::shared_ptr<Material> sharedMaterial() const;
  // Replaces slot 0 (adding it when there is none); the slot is shared again.
  void SetSharedMaterial(std::shared_ptr<Material> material);
  const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
  void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);
  // This renderer's own copy of slot 0, made on first access; null when there is no slot 0.
  std::shared_ptr<Material> material() { return OwnMaterial(0); }
  // Own copies of every slot.
  std::vector<std::shared_ptr<Material>> materials();
  // Slot i as this renderer's own copy (made on first access); null when out of range.
  std::shared_ptr<Material> OwnMaterial(size_t slot);
  bool HasOwnMaterial(size_t slot) const { return slot < own_.size() && own_[slot]; }

  // [SECTION] drawing data
  // World-space box; a renderer without a mesh gives its position with no size.
  virtual Bounds bounds() const;
  // The mesh drawn, or null (trails, an empty renderer).
  virtual std::shared_ptr<const Mesh> drawMesh() const { return nullptr; }
  virtual bool skinned() const { return false; }
  int sortingOrder() const { return sorting_order_; }  // later draws on top within a queue
  void SetSortingOrder(int order) { sorting_order_ = order; }

  // [SECTION] baked lighting
  int lightmapIndex() const { return lightmap_index_; }  // -1: no light map
  void SetLightmapIndex(int index) { lightmap_index_ = index < 0 ? -1 : index; }
  // xy scale, zw offset of the renderer's part of its light map.
  const glm::vec4& lightmapScaleOffset() const { return lightmap_scale_offset_; }
  void SetLightmapScaleOffset(const glm::vec4& so) { lightmap_scale_offset_ = so; }

  // [SECTION] static batching (set by StaticBatching::Combine)
  bool isPartOfStaticBatch() const { return static_batch_ >= 0; }
  int staticBatchIndex() const { return static_batch_; }

  // [SECTION] prefab reading
  // Material names from a prefab ("materials": ["wall"]), for the instancing layer to resolve
  // against the prefab's materials section; the slots stay as they are until then.
  const std::vector<std::string>& materialNames() const { return material_names_; }
  void ReadProperties(const PropertyReader& props) final;

 protected:
  // The kind's own keys, read after the common ones.
  virtual void ReadRendererProperties(const PropertyReader& /*props*/) {}

 private:
  friend class StaticBatching;
  std::vector<std::shared_ptr<Material>> materials_;
  std::vector<bool> own_;  // slot holds this renderer's own copy
  std::vector<std::string> material_names_;
  int sorting_order_ = 0;
  int lightmap_index_ = -1;
  glm::vec4 lightmap_scale_offset_{1.0F, 1.0F, 0.0F, 0.0F};
  int static_batch_ = -1;
};

}  // namespace eng
