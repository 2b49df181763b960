// The executable's scenes (see scenes.h).
#include "app/scenes.h"

#include <iostream>

#include "client/game/game.h"
#include "client/update/version_test.h"
#include "engine/core/scene_loader.h"

namespace parapet {

void RegisterAppScenes() {
  eng::SceneLoader::Register(kDefaultScene, [] { game::BootClient(); });
  game::RegisterVersionTestScene();
}

bool StartFirstScene(const std::string& name) {
  RegisterAppScenes();
  if (!eng::SceneLoader::Has(name)) {
    std::cerr << "parapet: no scene named " << name << "; scenes:";
    for (const std::string& known : eng::SceneLoader::Names()) std::cerr << " " << known;
    std::cerr << "\n";
    return false;
  }
  return eng::SceneLoader::Load(name);
}

}  // namespace parapet
