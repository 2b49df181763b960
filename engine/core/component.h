// Base of every behaviour attached to a scene object.
// The engine calls the lifecycle hooks in this order: Awake (once, when the object is first
// active), OnEnable, Start (once, before the first Update), Update / FixedUpdate / LateUpdate
// each frame while enabled and active in hierarchy, OnDisable, OnDestroy.
// An exception thrown out of a hook is caught by the engine, logged as an error, and the frame
// goes on. Components are owned by their GameObject; keep a Handle<T> across frames.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include <type_traits>

#include "engine/core/handle.h"

namespace eng {

class GameObject;
class Transform;
class Collider;
class PropertyReader;

// The per-frame hooks a component class overrides; the world keeps one dispatch list per hook
// and puts a component only on the lists of hooks its class overrides.
enum ComponentHook : uint8_t {
  kHookUpdate = 1U << 0U,
  kHookFixedUpdate = 1U << 1U,
  kHookLateUpdate = 1U << 2U,
  kHookAllFrame = kHookUpdate | kHookFixedUpdate | kHookLateUpdate,
};

class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  GameObject* gameObject() const { return owner_; }
  Transform& transform() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled and its object active in hierarchy.
  bool isActiveAndEnabled() const;

  // Registered type name (for prefabs and diagnostics); the C++ type name when unregistered.
  virtual std::string TypeName() const;

  uint64_t Serial() const { return serial_; }

  // Which per-frame hooks the class overrides (ComponentHook bits). Set by MakeComponent and
  // AddComponent<T>; a component made another way is assumed to override all of them.
  uint8_t frameHooks() const { return frame_hooks_; }
  void DeclareFrameHooks(uint8_t hooks) { frame_hooks_ = hooks; }

  // [SECTION] lifecycle hooks
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}
  // Trigger events from the physics module; the other collider may be gone next frame.
  virtual void OnTriggerEnter(Collider* /*other*/) {}
  virtual void OnTriggerExit(Collider* /*other*/) {}

  // Reads the component's prefab properties (engine/assets/property_reader.h); called before
  // the component is attached, so gameObject() is still null. Throws on a bad property.
  virtual void ReadProperties(const PropertyReader& /*props*/) {}

 private:
  friend class GameObject;
  friend class World;
  GameObject* owner_ = nullptr;
  uint64_t serial_ = 0;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enable_called_ = false;      // OnEnable delivered and OnDisable not yet
  bool destroyed_ = false;          // destroy requested: no more hooks but OnDisable/OnDestroy
  bool destroy_delivered_ = false;  // OnDestroy ran (or was skipped because Awake never did)
  uint8_t frame_hooks_ = kHookAllFrame;
};

// The ComponentHook bits of the per-frame hooks class T overrides: a hook T does not declare
// (nor a class between it and Component) leaves &T::Update naming Component's own member. A
// name that does not resolve to that (declared, or ambiguous) counts as overridden.
template <class T>
constexpr uint8_t FrameHooksOf() {
  uint8_t hooks = 0;
  if constexpr (!requires { requires std::is_same_v<decltype(&T::Update), void (Component::*)()>; }) {
    hooks |= kHookUpdate;
  }
  if constexpr (!requires { requires std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>; }) {
    hooks |= kHookFixedUpdate;
  }
  if constexpr (!requires { requires std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>; }) {
    hooks |= kHookLateUpdate;
  }
  return hooks;
}

// A new component of class T with its per-frame hooks declared.
template <class T, class... Args>
std::unique_ptr<T> MakeComponent(Args&&... args) {
  auto comp = std::make_unique<T>(std::forward<Args>(args)...);
  comp->DeclareFrameHooks(FrameHooksOf<T>());
  return comp;
}

}  // namespace eng
