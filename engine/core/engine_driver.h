// One driver component per engine, for modules that hook a process-wide facade (the tween
// runner, the UI root) onto the engine that is current: made on first use on its own object,
// kept across scene loads, found again through the engine's services, and forgotten when it is
// destroyed, so a later use on the same engine makes a fresh one.
#pragma once

#include <string>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"

namespace eng {

namespace detail {
template <class T>
struct DriverSlot {
  T* driver = nullptr;
};
}  // namespace detail

// The engine's T, made on an object named holder_name when there is none.
template <class T>
T& EngineDriver(Engine& engine, const std::string& holder_name) {
  auto& slot = engine.Service<detail::DriverSlot<T>>();
  if (slot.driver == nullptr) {
    GameObject* holder = engine.world().Create(holder_name);
    engine.world().DontDestroyOnLoad(holder);
    slot.driver = holder->AddComponent<T>();
  }
  return *slot.driver;
}

// The engine's T, or null when none was made (or it is gone).
template <class T>
T* FindEngineDriver(const Engine& engine) {
  const auto* slot = engine.FindService<detail::DriverSlot<T>>();
  return slot != nullptr ? slot->driver : nullptr;
}

// For the driver's OnDestroy: the engine no longer hands out driver.
template <class T>
void ForgetEngineDriver(Engine& engine, const T* driver) {
  if (auto* slot = engine.FindService<detail::DriverSlot<T>>(); slot != nullptr && slot->driver == driver) {
    slot->driver = nullptr;
  }
}

}  // namespace eng
