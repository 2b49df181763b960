// Scenes by name: a scene is the start-up function that fills the world with its objects.
// Loading one destroys every object not kept across loads (deferred, like Destroy) and then
// runs the named scene's start-up at once. Names are registered once per process (the app
// registers its scenes before the first frame). Main thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class SceneLoader {
 public:
  using StartUp = std::function<void()>;

  // Registers (or replaces) the scene called name.
  static void Register(std::string name, StartUp start_up);
  static bool Has(std::string_view name);
  static std::vector<std::string> Names();
  // Unloads the current scene of the current engine and runs the named scene's start-up.
  // False, with an error logged naming the scene, when no scene has that name (nothing is
  // unloaded then).
  static bool Load(std::string_view name);
  // The scene loaded last through Load; empty before the first.
  static const std::string& Current();
};

}  // namespace eng
