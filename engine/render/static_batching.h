// Static batching: the mesh renderers below a root that never move are combined into one
// world-space mesh per material set and light map, so the backend can draw each group at once.
// Combine marks the renderers (isPartOfStaticBatch, staticBatchIndex) and records the groups
// in the current engine's render context; a renderer's index range in its group's mesh lets
// the backend skip members that were switched off. Moving a batched object later does not
// move its part of the combined mesh.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/bounds.h"
#include "engine/core/handle.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"

namespace eng {

class GameObject;

struct StaticBatchGroup {
  int index = -1;  // the members' staticBatchIndex and the slot in Groups(); -1: a free slot
  Handle<GameObject> root;
  std::vector<std::shared_ptr<Material>> materials;  // the members' shared materials
  int lightmapIndex = -1;
  std::vector<Handle<MeshRenderer>> renderers;
  struct Range {
    uint32_t indexStart;
    uint32_t indexCount;
  };
  std::vector<Range> ranges;             // one per renderer, into combined
  std::shared_ptr<const Mesh> combined;  // world space
  Bounds bounds;                         // world space
};

class StaticBatching {
 public:
  // Combines the active, enabled, not yet batched and not skinned mesh renderers with a mesh
  // in root's subtree (root included). Returns how many renderers were batched; 0 for null.
  static int Combine(GameObject* root);
  // The current engine's groups by index. Slots of groups whose root is gone are freed at the
  // next Combine and reused, so the list stays as long as the live scenes need.
  static const std::vector<StaticBatchGroup>& Groups();
};

}  // namespace eng
