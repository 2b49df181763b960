// Static batching: grouping by material set and light map, and the combined world-space mesh
// of each group.
#include "engine/render/static_batching.h"

#include <algorithm>

#include <glm/gtc/matrix_inverse.hpp>

#include "engine/core/game_object.h"
#include "engine/render/render_context.h"

namespace eng {

namespace {

bool SameKey(const StaticBatchGroup& g, const MeshRenderer& r) {
  return g.lightmapIndex == r.lightmapIndex() && g.materials == r.sharedMaterials();
}

void Append(StaticBatchGroup& group, MeshRenderer& r, std::vector<glm::vec3>& v, std::vector<glm::vec3>& n,
            std::vector<glm::vec2>& uv, std::vector<uint32_t>& idx) {
  const Mesh& mesh = *r.mesh();
  const glm::mat4 m = r.transform().localToWorldMatrix();
  const glm::mat3 nm = glm::inverseTranspose(glm::mat3(m));
  const auto base = static_cast<uint32_t>(v.size());
  for (const glm::vec3& p : mesh.vertices()) { v.push_back(glm::vec3(m * glm::vec4(p, 1.0F))); }
  for (size_t i = 0; i < mesh.vertexCount(); ++i) {
    const glm::vec3 nrm = i < mesh.normals().size() ? nm * mesh.normals()[i] : glm::vec3(0.0F);
    const float len = glm::length(nrm);
    n.push_back(len > 1e-12F ? nrm / len : nrm);
    uv.push_back(i < mesh.uv().size() ? mesh.uv()[i] : glm::vec2(0.0F));
  }
  group.ranges.push_back({static_cast<uint32_t>(idx.size()), static_cast<uint32_t>(mesh.indexCount())});
  for (uint32_t i : mesh.triangles()) { idx.push_back(base + i); }
}

}  // namespace

int StaticBatching::Combine(GameObject* root) {
  if (root == nullptr) { return 0; }
  std::vector<StaticBatchGroup>& all = RenderContext::Current().staticBatches();
  // Groups whose scene is gone give back their mesh and lists and their slot: the next groups
  // take free slots first and trailing free slots are dropped, so loading scene after scene
  // does not grow the list. A member that outlived its root (moved out before the root went)
  // leaves the batch and draws on its own, so no renderer keeps an index that is reused.
  for (StaticBatchGroup& g : all) {
    if (g.root || g.index < 0) { continue; }
    for (const Handle<MeshRenderer>& h : g.renderers) {
      if (MeshRenderer* r = h.Get(); r != nullptr && r->static_batch_ == g.index) { r->static_batch_ = -1; }
    }
    g = StaticBatchGroup{};  // index -1: free
  }
  while (!all.empty() && all.back().index < 0) { all.pop_back(); }
  std::vector<int> free_slots;
  for (size_t i = all.size(); i-- > 0;) {
    if (all[i].index < 0) {
      free_slots.push_back(static_cast<int>(i));  // lowest slot last: taken first
    }
  }
  std::vector<StaticBatchGroup> made;
  int appended = 0;
  for (MeshRenderer* r : root->GetComponentsInChildren<MeshRenderer>()) {
    // A mesh that does not hold together cannot be merged; it keeps drawing on its own.
    if (!r->isActiveAndEnabled() || r->skinned() || r->isPartOfStaticBatch() || !r->mesh() ||
        !r->mesh()->Check().empty()) {
      continue;
    }
    auto it =
        std::find_if(made.begin(), made.end(), [&](const StaticBatchGroup& g) { return SameKey(g, *r); });
    if (it == made.end()) {
      StaticBatchGroup g;
      if (!free_slots.empty()) {
        g.index = free_slots.back();
        free_slots.pop_back();
      } else {
        g.index = static_cast<int>(all.size()) + appended++;
      }
      g.root = root;
      g.materials = r->sharedMaterials();
      g.lightmapIndex = r->lightmapIndex();
      made.push_back(std::move(g));
      it = made.end() - 1;
    }
    it->renderers.emplace_back(r);
  }
  int batched = 0;
  for (StaticBatchGroup& g : made) {
    std::vector<glm::vec3> v;
    std::vector<glm::vec3> n;
    std::vector<glm::vec2> uv;
    std::vector<uint32_t> idx;
    for (const Handle<MeshRenderer>& h : g.renderers) {
      MeshRenderer* r = h.Get();
      Append(g, *r, v, n, uv, idx);
      r->static_batch_ = g.index;
      ++batched;
    }
    auto mesh = std::make_shared<Mesh>("Combined Mesh (root: " + root->name() + ")");
    mesh->SetVertices(std::move(v));
    mesh->SetNormals(std::move(n));
    mesh->SetUVs(std::move(uv));
    mesh->SetTriangles(std::move(idx));
    g.bounds = mesh->bounds();
    g.combined = std::move(mesh);
    const auto slot = static_cast<size_t>(g.index);
    if (slot >= all.size()) { all.resize(slot + 1); }
    all[slot] = std::move(g);
  }
  return batched;
}

const std::vector<StaticBatchGroup>& StaticBatching::Groups() {
  return RenderContext::Current().staticBatches();
}

}  // namespace eng
