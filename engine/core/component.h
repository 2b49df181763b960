// Base of every behaviour attached to a scene object.
// The engine calls the lifecycle hooks in this order: Awake (once, when the object is first
// active), OnEnable, Start (once, before the first Update), Update / FixedUpdate / LateUpdate
// each frame while enabled and active in hierarchy, OnDisable, OnDestroy.
// An exception thrown out of a hook is caught by the engine, logged as an error, and the frame
// goes on. Components are owned by their GameObject; keep a Handle<T> across frames.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/handle.h"

namespace eng {

class GameObject;
class Transform;
class Collider;
class PropertyReader;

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
  bool enable_called_ = false;  // OnEnable delivered and OnDisable not yet
  bool destroyed_ = false;       // destroy requested: no more hooks but OnDisable/OnDestroy
  bool destroy_delivered_ = false;  // OnDestroy ran (or was skipped because Awake never did)
};

}  // namespace eng
