// Scenes by name (see scene_loader.h).
#include "engine/core/scene_loader.h"

#include <map>
#include <utility>

#include "engine/core/engine.h"
#include "engine/log/log.h"

namespace eng {

namespace {

// Maps each scene name to its start-up function and remembers the last scene loaded, in one
// registry for the process. Load looks the name up, unloads the world, records the name and then
// runs the start-up, so Current already gives the new name inside it.
struct Registry {
  std::map<std::string, SceneLoader::StartUp, std::less<>> scenes;
  std::string current;
};

Registry& Get() {
  static Registry registry;
  return registry;
}

}  // namespace

void SceneLoader::Register(std::string name, StartUp start_up) {
  Get().scenes[std::move(name)] = std::move(start_up);
}

bool SceneLoader::Has(std::string_view name) { return Get().scenes.find(name) != Get().scenes.end(); }

std::vector<std::string> SceneLoader::Names() {
  std::vector<std::string> names;
  for (const auto& [name, fn] : Get().scenes) { names.push_back(name); }
  return names;
}

bool SceneLoader::Load(std::string_view name) {
  auto it = Get().scenes.find(name);
  // A name registered with an empty function fails here like an unknown one, although Has and
  // Names still report it.
  if (it == Get().scenes.end() || !it->second) {
    log::Error("LoadScene: no scene named \"" + std::string(name) + "\"");
    return false;
  }
  Engine::Get().world().UnloadScene();
  Get().current = it->first;
  log::Info("LoadScene: " + it->first);
  const StartUp start_up = it->second;  // a copy: the start-up may register scenes
  start_up();
  return true;
}

const std::string& SceneLoader::Current() { return Get().current; }

}  // namespace eng
