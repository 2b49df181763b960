// Photographs pooled battle models when made and puts them back when returned (see pooled_model.h).
#include "client/battle/actor/pooled_model.h"

#include <utility>

#include "engine/anim/animation.h"
#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"

namespace game {

namespace {

// Records a model's subtree in a component on its root and writes that record back later. MakePool
// wires both ends: the wrapped source calls Capture on each object it emits, and the pool's
// release callback calls Restore. Take flattens the subtree, parents before children, into lists
// of nodes, components and renderers held by handle. Put replays the lists in that order, skips
// what is gone and leaves the record unchanged, so one picture serves repeated returns.
void CollectSubtree(eng::GameObject* go, std::vector<eng::GameObject*>& out) {
  out.push_back(go);
  for (eng::Transform* child : go->transform().children()) {
    if (child != nullptr && child->gameObject() != nullptr) { CollectSubtree(child->gameObject(), out); }
  }
}

}  // namespace

void PooledModelState::Capture(eng::GameObject* root) {
  // The component doubles as the marker: a second Capture finds it and stops, so the first picture
  // is not overwritten by a used state.
  if (root == nullptr || root->GetComponent<PooledModelState>() != nullptr) { return; }
  root->AddComponent<PooledModelState>()->Take(root);
}

void PooledModelState::Restore(eng::GameObject* root) {
  if (root == nullptr) { return; }
  if (const PooledModelState* state = root->GetComponent<PooledModelState>()) { state->Put(); }
}

void PooledModelState::Take(eng::GameObject* root) {
  std::vector<eng::GameObject*> subtree;
  CollectSubtree(root, subtree);
  for (eng::GameObject* go : subtree) {
    const eng::Transform& t = go->transform();
    nodes_.push_back(
        Node{go, go == root, go->activeSelf(), t.localPosition(), t.localRotation(), t.localScale()});
    for (const std::unique_ptr<eng::Component>& c : go->components()) {
      // Capture adds this component before Take runs, so it turns up among the root's own
      // components.
      if (c.get() == this) { continue; }
      // The 1.0 is a filler for other component kinds; Put reads speed only for animators and clip
      // players.
      ComponentState cs{c.get(), c->enabled(), 1.0F};
      if (const auto* animator = dynamic_cast<const eng::Animator*>(c.get())) {
        cs.speed = animator->speed();
      }
      if (const auto* clips = dynamic_cast<const eng::Animation*>(c.get())) { cs.speed = clips->speed(); }
      components_.push_back(cs);
      if (auto* r = dynamic_cast<eng::Renderer*>(c.get())) {
        RendererState rs{r, {}, {}};
        const auto& slots = r->sharedMaterials();
        for (size_t i = 0; i < slots.size(); ++i) {
          // materials and owned grow together, so index i means the same slot in both when Put
          // reads them.
          const bool owned = r->HasOwnMaterial(i);
          rs.owned.push_back(owned);
          // An owned slot is changed in place later; keep what it holds now.
          rs.materials.push_back(owned && slots[i] ? std::make_shared<eng::Material>(*slots[i]) : slots[i]);
        }
        renderers_.push_back(std::move(rs));
      }
    }
  }
}

void PooledModelState::Put() const {
  eng::GameObject* root = gameObject();
  if (root == nullptr) { return; }
  for (const Node& n : nodes_) {
    eng::GameObject* go = n.go.Get();
    // A child taken off the model (or gone) belongs to someone else now.
    if (go == nullptr || go->IsDestroyed() || (!n.isRoot && !go->transform().IsChildOf(&root->transform()))) {
      continue;
    }
    eng::Transform& t = go->transform();
    t.SetLocalPosition(n.position);
    t.SetLocalRotation(n.rotation);
    t.SetLocalScale(n.scale);
    // Compares activeSelf, not activeInHierarchy: under a switched-off root every child would read
    // as inactive.
    if (!n.isRoot && go->activeSelf() != n.active) { go->SetActive(n.active); }
  }
  for (const ComponentState& cs : components_) {
    eng::Component* c = cs.component.Get();
    if (c == nullptr) { continue; }
    if (c->enabled() != cs.enabled) { c->SetEnabled(cs.enabled); }
    // The animator's default state starts afresh when the model is switched on again; the
    // pose a held clip left on the bones is undone by the transforms above.
    if (auto* animator = dynamic_cast<eng::Animator*>(c)) { animator->SetSpeed(cs.speed); }
    if (auto* clips = dynamic_cast<eng::Animation*>(c)) {
      clips->Stop();
      clips->SetSpeed(cs.speed);
    }
  }
  for (const RendererState& rs : renderers_) {
    eng::Renderer* r = rs.renderer.Get();
    if (r == nullptr) { continue; }
    std::vector<std::shared_ptr<eng::Material>> slots;
    slots.reserve(rs.materials.size());
    for (size_t i = 0; i < rs.materials.size(); ++i) {
      const std::shared_ptr<eng::Material>& m = rs.materials[i];
      // An owned slot gets a new copy on each return, so changes made in the next use do not reach
      // the stored one. With owned {false, true}, slot 0 gets the same shared pointer back and
      // slot 1 a fresh material.
      slots.push_back(rs.owned[i] && m ? std::make_shared<eng::Material>(*m) : m);
    }
    r->SetSharedMaterials(std::move(slots));
  }
}

std::unique_ptr<ObjectPoolIObservable> PooledModelState::MakePool(
    ObjectPoolIObservable::GetGoObservableFunc source, ResLoadType type) {
  ObjectPoolIObservable::GetGoObservableFunc photographing =
      [source = std::move(source)](const std::string& name, ResLoadType t, std::optional<glm::vec3> pos) {
        eng::rx::Observable<SceneObject> stream =
            source ? source(name, t, pos) : eng::rx::Observable<SceneObject>();
        if (stream.IsNull()) { return stream; }
        // Do runs before the subscriber receives the object, so the picture is taken ahead of any
        // change the subscriber makes.
        return stream.Do([](const SceneObject& made) { Capture(made.Get()); });
      };
  return std::make_unique<ObjectPoolIObservable>(std::move(photographing), type,
                                                 [](const SceneObject& back) { Restore(back.Get()); });
}

}  // namespace game
