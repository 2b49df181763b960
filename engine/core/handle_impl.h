// Definitions of Handle<T>: included at the end of game_object.h, where GameObject and
// Component are complete. A handle never dereferences its pointer before the world confirmed
// that the slot's generation and the process-wide serial still match, so a handle taken in one
// engine's world never reads an object of another.
#pragma once

#include <type_traits>

#include "engine/core/game_object.h"
#include "engine/core/handle.h"

namespace eng {

template <class T>
Handle<T>::Handle(T* target) {
  if (target == nullptr) { return; }
  if constexpr (std::is_base_of_v<GameObject, T>) {
    id_ = target->Id();
    ptr_ = target;
    serial_ = target->Serial();
  } else {
    static_assert(std::is_base_of_v<Component, T>, "Handle<T> takes a GameObject or a Component");
    GameObject* owner = target->gameObject();
    if (owner == nullptr) {
      return;  // not attached: nothing can resolve it later
    }
    id_ = owner->Id();
    ptr_ = target;
    serial_ = target->Serial();
  }
}

template <class T>
T* Handle<T>::Get() const {
  if (id_.IsNull()) { return nullptr; }
  if constexpr (std::is_base_of_v<GameObject, T>) {
    const GameObject* obj = ResolveObject(id_);
    return obj != nullptr && obj->Serial() == serial_ ? ptr_ : nullptr;
  } else {
    return ResolveComponent(id_, nullptr, serial_) != nullptr ? ptr_ : nullptr;
  }
}

}  // namespace eng
