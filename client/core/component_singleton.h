// A module singleton that is a component of one shared scene object, "[ComponentSingletonRoot]",
// created on first use and kept across scene loads. The root and the instances are forgotten
// when the singleton registry tears the client down, and recreated if the root is destroyed.
#pragma once

#include <string_view>

#include "client/core/singleton.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"

namespace game {

namespace detail {
inline constexpr std::string_view kComponentSingletonRootName = "[ComponentSingletonRoot]";
// The shared root object, created (and kept across loads) when missing.
eng::GameObject* ComponentSingletonRootObject();
}  // namespace detail

template <class T>
class ComponentSingleton : public eng::Component {
 public:
  static constexpr std::string_view kRootName = detail::kComponentSingletonRootName;

  // The root's component of type T, added when the root has none.
  static T* inst() {
    if (T* existing = m_instance.Get()) { return existing; }
    eng::GameObject* root = detail::ComponentSingletonRootObject();
    T* comp = root->GetComponent<T>();
    if (comp == nullptr) { comp = root->AddComponent<T>(); }
    if (!registered_) {
      registered_ = true;
      SingletonRegistry::Register([] {
        m_instance = {};
        registered_ = false;
      });
    }
    m_instance = comp;
    return comp;
  }
  static eng::GameObject* Root() { return detail::ComponentSingletonRootObject(); }

  void PreInit() {}

 private:
  static inline eng::Handle<T> m_instance;
  static inline bool registered_ = false;
};

}  // namespace game
