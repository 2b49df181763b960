// Component classes by type name, so prefab descriptions can create them. One process-wide
// table, used on the main thread only (prefabs are checked and instanced there).
// Register<T>("TypeName") is idempotent for the same class; another class under a taken name
// is a programming error (std::logic_error).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/component.h"

namespace eng {

class ComponentRegistry {
 public:
  using Factory = std::function<std::unique_ptr<Component>()>;

  template <class T>
  static void Register(std::string_view type_name) {
    static_assert(std::is_base_of_v<Component, T>, "only components can be registered");
    RegisterFactory(type_name, typeid(T), [] { return MakeComponent<T>(); });
  }
  static void RegisterFactory(std::string_view type_name, std::type_index type, Factory factory);

  // A new, detached component; null when the name is not registered.
  static std::unique_ptr<Component> Create(std::string_view type_name);
  static bool Has(std::string_view type_name);
  // Registered names, sorted.
  static std::vector<std::string> Names();
  // The name a component's class was registered under; empty when it was not.
  static std::string NameOf(const Component& component);
};

}  // namespace eng
