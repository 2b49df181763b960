// A scene object: name, tag, layer, active flag, transform and components.
// The world owns every GameObject (create with World::Create or GameObject::Create); the
// object owns its components. Destroy is deferred to the end of the frame; keep a
// Handle<GameObject> across frames, never a raw pointer.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/transform.h"

namespace eng {

class World;

class GameObject {
 public:
  GameObject(World* world, ObjectId id, std::string name);
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  ~GameObject();

  // Creates a root object in the current engine's world.
  static GameObject* Create(std::string name = "GameObject");
  // First active object with this tag, or null.
  static GameObject* FindWithTag(std::string_view tag);
  static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);
  // Active root or descendant by name (first found); null when missing.
  static GameObject* Find(std::string_view name);
  // Deferred: the object and its children go at the end of the frame.
  static void Destroy(GameObject* obj);
  static void DontDestroyOnLoad(GameObject* obj);

  ObjectId Id() const { return id_; }
  // Unique in the process (shared counter with components), never reused.
  uint64_t Serial() const { return serial_; }
  World* world() const { return world_; }

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  // The file the object was made from (a prefab's resource path), or empty; errors about the
  // object and its components name it. Shared by every object of one instance.
  const std::string& sourceFile() const;
  void SetSourceFile(std::shared_ptr<const std::string> file) { source_file_ = std::move(file); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string_view tag);  // registers the tag name when new
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void SetLayer(int layer);

  bool activeSelf() const { return active_self_; }
  // Kept current by SetActive and reparenting, so the per-frame dispatch reads one flag
  // instead of walking the parents of every object.
  bool activeInHierarchy() const { return active_in_hierarchy_; }
  void SetActive(bool active);
  bool IsDestroyed() const { return destroy_queued_; }
  bool keptAcrossLoads() const { return keep_across_loads_; }

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  // [SECTION] components
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto comp = MakeComponent<T>(std::forward<Args>(args)...);
    T* raw = comp.get();
    Attach(std::move(comp));
    return raw;
  }
  // Adds a component made elsewhere (the prefab loader's registry).
  Component* AddComponent(std::unique_ptr<Component> comp) { return Attach(std::move(comp)); }

  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get()); t != nullptr && !c->destroyed_) { return t; }
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get()); t != nullptr && !c->destroyed_) { out.push_back(t); }
    }
    return out;
  }
  // Self first, then descendants depth first; inactive objects only when asked.
  template <class T>
  T* GetComponentInChildren(bool include_inactive = false) const {
    if (!include_inactive && !activeInHierarchy()) { return nullptr; }
    if (auto* t = GetComponent<T>()) { return t; }
    for (Transform* child : transform_.children()) {
      if (auto* t = child->gameObject()->template GetComponentInChildren<T>(include_inactive)) { return t; }
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool include_inactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, include_inactive);
    return out;
  }
  // The same into out (cleared first), so a caller that keeps the vector allocates nothing.
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool include_inactive = false) const {
    out.clear();
    CollectInChildren<T>(out, include_inactive);
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  // Deferred like objects: OnDisable/OnDestroy run at the end of the frame.
  static void DestroyComponent(Component* comp);

 private:
  friend class World;
  friend class Transform;
  friend class Component;
  Component* Attach(std::unique_ptr<Component> comp);
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool include_inactive) const {
    if (!include_inactive && !activeInHierarchy()) { return; }
    for (const auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get()); t != nullptr && !c->destroyed_) { out.push_back(t); }
    }
    for (Transform* child : transform_.children()) {
      child->gameObject()->CollectInChildren<T>(out, include_inactive);
    }
  }
  // Delivers Awake/OnEnable or OnDisable after an activity change of this subtree.
  void PropagateActive(bool was_active);
  // Recomputes the cached activity of this subtree from its own flags and its parent's.
  void RefreshActiveInHierarchy();
  // Brings one component's Awake/OnEnable/OnDisable in line with its enabled flag and the
  // object's activity. Idempotent, so hooks that change activity re-entrantly stay consistent.
  void SyncComponent(Component* comp);
  void SyncSubtree();

  World* world_;
  ObjectId id_;
  uint64_t serial_ = 0;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool active_self_ = true;
  bool active_in_hierarchy_ = true;  // active_self_ of this object and of every parent
  bool destroy_queued_ = false;
  bool keep_across_loads_ = false;
  bool dying_ = false;  // its OnDisable/OnDestroy are running: activity changes deliver nothing
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  std::shared_ptr<const std::string> source_file_;
};

}  // namespace eng

#include "engine/core/handle_impl.h"
