// The shared scene object of the component singletons.
#include "client/core/component_singleton.h"

#include <string>

namespace game::detail {

namespace {
eng::Handle<eng::GameObject> g_root;
bool g_registered = false;
}  // namespace

eng::GameObject* ComponentSingletonRootObject() {
  if (eng::GameObject* root = g_root.Get()) { return root; }
  eng::GameObject* root = eng::GameObject::Create(std::string(kComponentSingletonRootName));
  eng::GameObject::DontDestroyOnLoad(root);
  g_root = root;
  if (!g_registered) {
    g_registered = true;
    // A fresh client (new engine) must not resolve the old world's root.
    SingletonRegistry::Register([] {
      g_root = {};
      g_registered = false;
    });
  }
  return root;
}

}  // namespace game::detail
