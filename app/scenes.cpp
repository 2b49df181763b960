// The executable's scenes (see scenes.h).
#include "app/scenes.h"

#include <iostream>

#include "client/game/game.h"
#include "client/net/net_test_screen.h"
#include "client/update/version_test.h"
#include "engine/core/scene_loader.h"

namespace parapet {

void RegisterAppScenes() {
  eng::SceneLoader::Register(kDefaultScene, [] { game::BootClient(); });
  game::RegisterVersionTestScene();
  game::RegisterNetTestScene();
}

bool StartFirstScene(const std::string& name) {
  RegisterAppScenes();
  if (!eng::SceneLoader::Has(name)) {
    std::cerr << "parapet: no scene named " << name << "; scenes:";
    for (const std::string& known : eng::SceneLoader::Names()) { std::cerr << " " << known; }
    std::cerr << "\n";
    return false;
  }
  if (!eng::SceneLoader::Load(name)) { return false; }
  game::NetTest::Install(false);  // hidden; F3 shows it in a window on any scene
  return true;
}

}  // namespace parapet
