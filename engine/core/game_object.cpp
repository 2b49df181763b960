// Scene objects: activity, tags and layers, component attachment and the activation part of
// the component lifecycle (Awake once when first active, OnEnable/OnDisable on every change).
#include "engine/core/game_object.h"

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/hook_call.h"
#include "engine/core/tags_layers.h"
#include "engine/core/world.h"
#include "engine/log/log.h"

namespace eng {

GameObject::GameObject(World* world, ObjectId id, std::string name)
    : world_(world), id_(id), name_(std::move(name)), transform_(this) {}

GameObject::~GameObject() = default;

// [SECTION] statics over the current engine's world

GameObject* GameObject::Create(std::string name) { return Engine::Get().world().Create(std::move(name)); }

GameObject* GameObject::FindWithTag(std::string_view tag) {
  Engine* engine = Engine::Current();
  return engine != nullptr ? engine->world().FindWithTag(tag) : nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
  Engine* engine = Engine::Current();
  return engine != nullptr ? engine->world().FindAllWithTag(tag) : std::vector<GameObject*>{};
}

GameObject* GameObject::Find(std::string_view name) {
  Engine* engine = Engine::Current();
  return engine != nullptr ? engine->world().FindByName(name) : nullptr;
}

void GameObject::Destroy(GameObject* obj) {
  if (obj != nullptr) { obj->world_->Destroy(obj); }
}

void GameObject::DontDestroyOnLoad(GameObject* obj) {
  if (obj != nullptr) { obj->world_->DontDestroyOnLoad(obj); }
}

void GameObject::DestroyComponent(Component* comp) {
  if (comp != nullptr && comp->owner_ != nullptr) { comp->owner_->world_->DestroyComponent(comp); }
}

// [SECTION] tag, layer, activity

void GameObject::SetTag(std::string_view tag) {
  if (tag.empty()) { tag = "Untagged"; }
  Tags::Register(tag);
  tag_ = std::string(tag);
}

void GameObject::SetLayer(int layer) {
  if (layer < 0 || layer > 31) {
    log::Error("GameObject.SetLayer: layer " + std::to_string(layer) + " of \"" + name_ +
               "\" is outside 0..31; the layer stays " + std::to_string(layer_));
    return;
  }
  layer_ = layer;
}

void GameObject::RefreshActiveInHierarchy() {
  const Transform* parent = transform_.parent();
  const bool active = active_self_ && (parent == nullptr || parent->gameObject()->active_in_hierarchy_);
  if (active == active_in_hierarchy_) {
    return;  // the children's parent term did not change
  }
  active_in_hierarchy_ = active;
  for (Transform* child : transform_.children()) { child->gameObject()->RefreshActiveInHierarchy(); }
}

void GameObject::SetActive(bool active) {
  if (active_self_ == active) { return; }
  const bool was_active = activeInHierarchy();
  active_self_ = active;
  RefreshActiveInHierarchy();
  PropagateActive(was_active);
}

void GameObject::PropagateActive(bool was_active) {
  if (activeInHierarchy() == was_active) { return; }
  SyncSubtree();
}

void GameObject::SyncSubtree() {
  // Parent first, then children, as listed now; each step re-reads the live state.
  for (size_t i = 0; i < components_.size(); ++i) { SyncComponent(components_[i].get()); }
  // The children as listed now go on one stack shared by the whole walk (each level's slice
  // sits above its parent's and is taken off again), so activating a tree allocates nothing
  // once the stack has grown; hooks may reparent children meanwhile.
  thread_local std::vector<Transform*> stack;
  const size_t base = stack.size();
  struct Pop {
    std::vector<Transform*>& s;
    size_t base;
    ~Pop() { s.resize(base); }
  } pop{stack, base};
  const std::vector<Transform*>& children = transform_.children();
  stack.insert(stack.end(), children.begin(), children.end());
  const size_t end = stack.size();
  for (size_t i = base; i < end; ++i) {
    Transform* child = stack[i];
    if (child->parent() == &transform_) { child->gameObject()->SyncSubtree(); }
  }
}

void GameObject::SyncComponent(Component* comp) {
  if (comp->destroyed_ || dying_) { return; }
  const bool active = activeInHierarchy();
  if (active && !comp->awoken_) {
    comp->awoken_ = true;
    detail::CallHook(comp, "Awake", [comp] { comp->Awake(); });
  }
  // Awake may have changed everything; decide on the state as it is now.
  const bool want_enabled = !comp->destroyed_ && !dying_ && comp->enabled_ && activeInHierarchy();
  if (want_enabled && !comp->enable_called_) {
    comp->enable_called_ = true;
    if (!comp->started_) { world_->starts_pending_ = true; }
    detail::CallHook(comp, "OnEnable", [comp] { comp->OnEnable(); });
  } else if (!want_enabled && comp->enable_called_) {
    comp->enable_called_ = false;
    detail::CallHook(comp, "OnDisable", [comp] { comp->OnDisable(); });
  }
}

// [SECTION] components

Component* GameObject::Attach(std::unique_ptr<Component> comp) {
  if (comp == nullptr) { return nullptr; }
  Component* raw = comp.get();
  raw->owner_ = this;
  raw->serial_ = world_->NextSerial();
  components_.push_back(std::move(comp));
  world_->ListComponent(this, raw);
  SyncComponent(raw);
  return raw;
}

const std::string& GameObject::sourceFile() const {
  static const std::string kNone;
  return source_file_ != nullptr ? *source_file_ : kNone;
}

}  // namespace eng
