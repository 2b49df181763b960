// Weak handles to scene objects and components.
// A handle is {index, generation}; it resolves to null once its object is destroyed,
// because destroying an object bumps the generation of its slot in the world.
#pragma once

#include <cstdint>
#include <functional>

namespace eng {

class GameObject;
class Component;

struct ObjectId {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0 never names a live object

  bool IsNull() const { return generation == 0; }
  friend bool operator==(ObjectId a, ObjectId b) {
    return a.index == b.index && a.generation == b.generation;
  }
};

// Resolves a handle against the current engine's world; null when gone.
GameObject* ResolveObject(ObjectId id);
// A component is alive while its object is alive and still lists it under this serial.
Component* ResolveComponent(ObjectId owner, Component* ptr, uint64_t serial);

// Handle<GameObject> or Handle<SomeComponent>: what survives across frames.
template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(T* target);  // NOLINT(google-explicit-constructor): handles are taken from raw pointers freely
  T* Get() const;
  T* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool IsAlive() const { return Get() != nullptr; }
  friend bool operator==(const Handle& a, const Handle& b) { return a.id_ == b.id_ && a.ptr_ == b.ptr_; }
  ObjectId Id() const { return id_; }

 private:
  ObjectId id_{};
  T* ptr_ = nullptr;  // only dereferenced after resolution succeeded
  uint64_t serial_ = 0;
};

}  // namespace eng

template <>
struct std::hash<eng::ObjectId> {
  size_t operator()(eng::ObjectId id) const noexcept {
    return (static_cast<size_t>(id.generation) << 32) ^ id.index;
  }
};
